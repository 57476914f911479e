// Reads /proc/<pid> (or /proc/self); a process that has gone counts as holding nothing.
#include "tests/support/process_usage.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace tbtest {

namespace {

std::filesystem::path procOf(pid_t pid) {
  return std::filesystem::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid));
}

template <class Counted>
std::size_t countDescriptors(pid_t pid, Counted counted) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(procOf(pid) / "fd", error)) {
    std::error_code link_error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), link_error);
    if (!link_error && counted(target.string())) ++count;
  }
  return count;
}

}  // namespace

std::size_t openDescriptors(pid_t pid) {
  // The directory's own descriptor, open while it is read, is one of this process's: not counted.
  const std::size_t all = countDescriptors(pid, [](const std::string&) { return true; });
  return pid == 0 && all > 0 ? all - 1 : all;
}

std::size_t connectionsTo(int port, pid_t pid) {
  // The process's sockets by inode ("socket:[123]"), then the kernel's table of TCP sockets, where each line
  // gives the remote address as hex "address:port" and the inode.
  std::set<std::string> inodes;
  countDescriptors(pid, [&](const std::string& target) {
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    return false;
  });
  std::size_t count = 0;
  for (const char* table : {"net/tcp", "net/tcp6"}) {
    std::ifstream lines(procOf(pid) / table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const auto colon = remote.rfind(':');
      if (colon == std::string::npos || !inodes.count(inode)) continue;
      if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port) ++count;
    }
  }
  return count;
}

std::size_t residentKib(pid_t pid) {
  std::ifstream status(procOf(pid) / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

}  // namespace tbtest
