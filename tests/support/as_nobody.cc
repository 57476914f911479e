// The copy goes where the user can reach it; the build folder's own modes are left as they are.
#include "tests/support/as_nobody.h"

#include <unistd.h>

#include <filesystem>

#include "tests/support/command.h"

namespace tbtest {

namespace {

namespace fs = std::filesystem;

// The options follow the program so a command can be appended directly; clearing the supplementary
// groups keeps root's groups from still granting access.
const std::vector<std::string> kSetpriv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                           "--clear-groups"};

// Mode 0755, used for both the folder and the program: others may read and enter or execute, but
// not write.
constexpr fs::perms kEnterable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

}  // namespace

std::string whyNotAsNobody() {
  if (geteuid() != 0) return "";
  if (access(kSetpriv[0].c_str(), X_OK) != 0)
    return "setpriv is not installed, so the suite (running as root) cannot drop to nobody";
  // An executable setpriv does not prove the switch is permitted, so a harmless command is run
  // through it.
  std::vector<std::string> probe = kSetpriv;
  probe.push_back("/bin/true");
  if (runCommand(probe).status != 0) return "setpriv cannot switch to nobody here (no CAP_SETUID?)";
  return "";
}

AsNobody::AsNobody(std::vector<std::string> argv) : argv_(std::move(argv)) {
  if (geteuid() != 0 || argv_.empty()) return;
  folder_.emplace("tokbell-as-nobody");
  fs::permissions(folder_->path(), kEnterable);
  // argv[0] must be a file path, since copy_file does no PATH lookup and throws when the file is
  // missing.
  const fs::path program = folder_->path() / fs::path(argv_[0]).filename();
  fs::copy_file(argv_[0], program);
  fs::permissions(program, kEnterable);
  // Replaced before the insertion below, which moves the program from index 0 to 4.
  argv_[0] = program.string();
  argv_.insert(argv_.begin(), kSetpriv.begin(), kSetpriv.end());
}

}  // namespace tbtest
