// POSIX file calls behind readWholeFile() and replaceFileContents(), with errors named after the file.
#include "plugins/preferences/library/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace tokbell {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor it owns; release() hands it back for a close whose error matters.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

tk::Error systemError(const std::string& what, const fs::path& path, int error_number) {
  return tk::Error{what + " " + path.string() + ": " + std::strerror(error_number)};
}

// The file that a rewrite replaces: a symbolic link's target, so the link survives.
fs::path replacementTarget(const fs::path& file) {
  std::error_code error;
  if (!fs::is_symlink(file, error)) return file;
  fs::path target = fs::weakly_canonical(file, error);
  return error ? file : target;
}

// A fresh name beside `target`: the process id keeps running instances apart, the counter keeps this
// process's rewrites apart, and O_EXCL guards against a leftover of a killed process.
FileDescriptor createSibling(const fs::path& target, fs::path* sibling) {
  static unsigned counter = 0;
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *sibling = target.parent_path() / (stem + std::to_string(counter++) + ".tmp");
    const int fd = ::open(sibling->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return FileDescriptor(fd);
  }
  errno = EEXIST;
  return FileDescriptor(-1);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

tk::Result<std::optional<std::string>> readWholeFile(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return systemError("cannot open", file, errno);
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot read", file, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return std::optional<std::string>(std::move(bytes));
}

tk::Result<void> replaceFileContents(const fs::path& file, std::string_view bytes) {
  const fs::path target = replacementTarget(file);
  fs::path sibling;
  FileDescriptor fd = createSibling(target, &sibling);
  if (!fd.valid()) return systemError("cannot create a file beside", target, errno);

  auto fail = [&](const char* what, int error_number) {
    ::unlink(sibling.c_str());
    return tk::Result<void>(systemError(what, target, error_number));
  };
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    ::fchmod(fd.get(), existing.st_mode & 07777);
  if (!writeAll(fd.get(), bytes)) return fail("cannot write", errno);
  if (::close(fd.release()) != 0) return fail("cannot write", errno);
  if (::rename(sibling.c_str(), target.c_str()) != 0) return fail("cannot replace", errno);
  return tk::Unit{};
}

}  // namespace tokbell
