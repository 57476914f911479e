// POSIX calls behind the store's reads and rewrites. A rewrite goes to a new file that is flushed and then
// renamed over the old one (so a crash leaves the old or the new content); where the directory cannot take
// a new file, or the new file could not keep the old one's owner, the file is rewritten in place instead.
#include "plugins/preferences/library/preferences_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "plugins/preferences/library/link_chain.h"

namespace tokbell {

namespace fs = std::filesystem;
using Clock = PreferencesDisk::Clock;

namespace {

// Closes the descriptor it owns.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the error close may give (delayed write errors come here).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

tk::Error systemError(const std::string& what, const fs::path& path, int error_number) {
  return tk::Error{what + " " + path.string() + ": " + std::strerror(error_number)};
}

// Held while the file is read, merged and rewritten. Every instance locks the same directory, which
// needs no write access and leaves nothing behind. Where locking is unsupported it is skipped: the
// rewrite itself matters more than the coordination. The wait polls, so that a program on its way out
// can stop waiting for another instance that never lets go.
class DirectoryLock {
 public:
  DirectoryLock(const fs::path& directory, const std::atomic<Clock::rep>& give_up_at)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.valid()) return;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (Clock::now().time_since_epoch().count() >= give_up_at.load()) {
        held_by_other_ = true;
        return;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
  bool heldByOther() const { return held_by_other_; }

 private:
  FileDescriptor fd_;  // closing it releases the lock
  bool held_by_other_ = false;
};

PreferencesDisk::Stamp stampOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// Into `bytes`, sized as fstat gave and grown only when the file grew meanwhile: a large file is never
// held twice while it is read. A file beyond kMaxPreferencesFileBytes, as reported or as read, is refused
// before its bytes are asked for: a sparse file may claim any size.
tk::Result<void> readAll(int fd, const fs::path& file, off_t size_hint, std::string& bytes) {
  const auto tooLarge = [&file] {
    return tk::Error{"cannot read " + file.string() + ": larger than the " +
                     std::to_string(kMaxPreferencesFileBytes >> 20) + " MiB a preferences file may hold"};
  };
  if (size_hint > static_cast<off_t>(kMaxPreferencesFileBytes)) return tooLarge();
  bytes.assign(static_cast<std::size_t>(std::max<off_t>(size_hint, 0)), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // One byte more tells the end from a file that grew.
      char probe = 0;
      const ssize_t more = ::pread(fd, &probe, 1, static_cast<off_t>(got));
      if (more < 0 && errno == EINTR) continue;
      if (more < 0) return systemError("cannot read", file, errno);
      if (more == 0) return tk::Unit{};
      if (got == kMaxPreferencesFileBytes) return tooLarge();
      bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 65536), kMaxPreferencesFileBytes));
      bytes[got++] = probe;
      continue;
    }
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot read", file, errno);
    }
    if (n == 0) {
      bytes.resize(got);
      return tk::Unit{};
    }
    got += static_cast<std::size_t>(n);
  }
}

// The pieces one after another into `file` from `offset` on, in as few calls as the kernel takes. A regular
// file takes as many bytes as it has room for, so a call that takes none, with no error, means no room.
tk::Result<void> writeAll(int fd, const std::vector<std::string_view>& pieces, off_t offset,
                          const fs::path& file) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (const std::string_view piece : pieces)
    if (!piece.empty()) vectors.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  for (std::size_t first = 0; first < vectors.size();) {
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    const ssize_t written = ::pwritev(fd, &vectors[first], count, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemError("cannot write", file, errno);
    // Not an error to the kernel, so errno still holds whatever an earlier call left.
    if (written == 0)
      return tk::Error{"cannot write " + file.string() + ": no room left, not one byte was taken"};
    offset += written;
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      iovec& vector = vectors[first];
      const std::size_t step = std::min(left, vector.iov_len);
      vector.iov_base = static_cast<char*>(vector.iov_base) + step;
      vector.iov_len -= step;
      left -= step;
      if (vector.iov_len == 0) ++first;
    }
  }
  return tk::Unit{};
}

// What was written into `file` through `fd`, on the disk.
tk::Result<void> flush(int fd, const fs::path& file) {
  if (::fsync(fd) != 0) return systemError("cannot write", file, errno);
  return tk::Unit{};
}

// Opened without blocking (a FIFO in its place would block forever) and only when it is a regular file.
// A missing file gives an invalid descriptor.
tk::Result<FileDescriptor> openRegular(const fs::path& file, int access, const char* refused,
                                       struct stat* status) {
  FileDescriptor fd(::open(file.c_str(), access | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return FileDescriptor();
    return systemError(refused, file, errno);
  }
  if (::fstat(fd.get(), status) != 0) return systemError("cannot examine", file, errno);
  if (!S_ISREG(status->st_mode)) return tk::Error{file.string() + " is not a regular file"};
  return fd;
}

// "." + name + "." + pid + "." + counter + ".tmp": the pid keeps instances apart and tells a stale one.
std::string temporaryStem(const fs::path& target) {
  return "." + target.filename().string() + ".";
}

FileDescriptor createTemporary(const fs::path& target, fs::path* temporary) {
  static unsigned counter = 0;
  const std::string stem = temporaryStem(target) + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = target.parent_path() / (stem + std::to_string(counter++) + ".tmp");
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return FileDescriptor(fd);
  }
  errno = EEXIST;
  return FileDescriptor();
}

// Our own pid counts as dead: this process has no rewrite under way yet, so such a file is a leftover of
// an earlier process that had the same pid (in a sandbox every start may get the same one).
bool processIsAlive(pid_t pid) {
  return pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Temporary files of processes that died between creating and renaming them. Called under the lock, so
// no live instance is midway through a rewrite; the pid check also spares an instance that does not lock.
void removeStaleTemporariesOf(const fs::path& target) {
  const std::string stem = temporaryStem(target);
  DIR* directory = ::opendir(target.parent_path().c_str());
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    // Only a name longer than stem and suffix together holds both; in ".preferences.json.tmp" they overlap.
    if (name.size() <= stem.size() + 4 || !name.starts_with(stem) || !name.ends_with(".tmp")) continue;
    name.remove_prefix(stem.size());
    name.remove_suffix(4);
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 9) continue;
    if (name.find_first_not_of("0123456789.") != std::string_view::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(name.substr(0, dot))));
    if (!processIsAlive(pid)) ::unlinkat(::dirfd(directory), entry->d_name, 0);
  }
  ::closedir(directory);
}

// Flushes a rename: without it the directory entry may still name the old file after a power cut.
void syncDirectory(const fs::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Each moment leaves a whole document of the old content or of the new, as far as one write is whole (a
// kill lands between writes; within one it can only fall between two pages): a shorter text is padded
// with spaces, which JSON allows after a value, to the old length, and flushed before the file is cut. A
// longer one first grows the file with spaces, so a full disk fails while the old content still stands.
tk::Result<void> rewriteInPlace(int fd, const FileImage& image, off_t old_size, const fs::path& target) {
  static const std::string kSpaces(4096, ' ');
  auto spaces = [](off_t count) {
    std::vector<std::string_view> pieces;
    for (; count > 0; count -= static_cast<off_t>(pieces.back().size()))
      pieces.push_back(std::string_view(kSpaces).substr(
          0, static_cast<std::size_t>(std::min<off_t>(count, static_cast<off_t>(kSpaces.size())))));
    return pieces;
  };
  std::vector<std::string_view> pieces = image.pieces();
  const auto size = static_cast<off_t>(image.size());
  if (size > old_size) {
    tk::Result<void> grown = writeAll(fd, spaces(size - old_size), old_size, target);
    if (grown.ok()) grown = flush(fd, target);
    if (!grown.ok()) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, old_size);
      return grown;
    }
  }
  const std::vector<std::string_view> padding = spaces(old_size - size);
  pieces.insert(pieces.end(), padding.begin(), padding.end());
  tk::Result<void> written = writeAll(fd, pieces, 0, target);
  if (written.ok()) written = flush(fd, target);
  if (!written.ok()) return written;
  if (size >= old_size) return tk::Unit{};
  if (::ftruncate(fd, size) != 0) return systemError("cannot write", target, errno);
  return flush(fd, target);
}

enum class Replaced { done, needsInPlace };

// Writes the image to a new file beside `target` and renames it over. `existing` is the old file's status,
// when there is one: the new file takes its mode, owner and group, or is given up for an in-place rewrite.
tk::Result<Replaced> replaceByRename(const fs::path& target, const FileImage& image,
                                     const struct stat* existing) {
  fs::path temporary;
  FileDescriptor fd = createTemporary(target, &temporary);
  if (!fd.valid()) {
    const int error_number = errno;
    if (existing && (error_number == EACCES || error_number == EPERM || error_number == EROFS))
      return Replaced::needsInPlace;
    return systemError("cannot create a file beside", target, error_number);
  }
  auto giveUp = [&temporary](tk::Result<Replaced> outcome) {
    ::unlink(temporary.c_str());
    return outcome;
  };
  if (existing) {
    struct stat created {};
    ::fstat(fd.get(), &created);
    if ((created.st_uid != existing->st_uid || created.st_gid != existing->st_gid) &&
        ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
      return giveUp(Replaced::needsInPlace);
    if (::fchmod(fd.get(), existing->st_mode & 07777) != 0) return giveUp(Replaced::needsInPlace);
  }
  tk::Result<void> written = writeAll(fd.get(), image.pieces(), 0, target);
  if (written.ok()) written = flush(fd.get(), target);
  if (written.ok() && !fd.close()) written = systemError("cannot write", target, errno);
  if (!written.ok()) return giveUp(written.error());
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return giveUp(systemError("cannot replace", target, errno));
  syncDirectory(target.parent_path());
  return Replaced::done;
}

}  // namespace

bool PreferencesDisk::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

void PreferencesDisk::giveUpWaitingAt(Clock::time_point when) {
  give_up_at_.store(when.time_since_epoch().count());
}

void PreferencesDisk::removeStaleTemporaries(const fs::path& directory) {
  const DirectoryLock lock(directory, give_up_at_);
  if (lock.heldByOther()) return;
  removeStaleTemporariesOf(linkTarget(directory / kPreferencesFileName));
}

tk::Result<PreferenceEntries> PreferencesDisk::load(const fs::path& directory) {
  if (image_) return PreferenceEntries::of(*image_);
  const fs::path file = directory / kPreferencesFileName;
  struct stat status {};
  tk::Result<FileDescriptor> fd = openRegular(file, O_RDONLY, "cannot open", &status);
  if (!fd.ok()) return fd.error();
  FileImage image;
  if (fd.value().valid()) {
    std::string bytes;
    const tk::Result<void> read = readAll(fd.value().get(), file, status.st_size, bytes);
    if (!read.ok()) return read.error();
    tk::Result<FileImage> decoded = FileImage::decode(std::move(bytes));
    if (!decoded.ok())
      return tk::Error{"the preferences file " + file.string() + " is " + decoded.error().message};
    image = std::move(decoded).value();
    stamp_ = stampOf(status);
  }
  image_ = std::move(image);
  return PreferenceEntries::of(*image_);
}

std::optional<PreferencesDisk::Foreign> PreferencesDisk::reread(const fs::path& directory) {
  assert(image_ && "reread() before a successful load()");
  const fs::path target = linkTarget(directory / kPreferencesFileName);
  struct stat status {};
  // Our own rewrites and repeated events end here, without the lock or a read.
  if (::stat(target.c_str(), &status) != 0 || (stamp_ && *stamp_ == stampOf(status))) return std::nullopt;
  // Under the lock, so an in-place rewrite is never read halfway.
  const DirectoryLock lock(directory, give_up_at_);
  if (lock.heldByOther()) return std::nullopt;
  tk::Result<FileDescriptor> fd = openRegular(target, O_RDONLY, "cannot open", &status);
  if (!fd.ok() || !fd.value().valid()) return std::nullopt;
  std::string bytes;
  const tk::Result<void> read = readAll(fd.value().get(), target, status.st_size, bytes);
  if (!read.ok()) return std::nullopt;
  tk::Result<FileImage> decoded = FileImage::decode(std::move(bytes));
  if (!decoded.ok() || !decoded.value().heldObject()) return std::nullopt;
  tk::Result<PreferenceEntries> entries = PreferenceEntries::of(decoded.value());
  if (!entries.ok()) return std::nullopt;
  image_ = std::move(decoded).value();
  stamp_ = stampOf(status);
  return Foreign{std::move(entries).value(), stores_};
}

tk::Result<PreferenceEntries> PreferencesDisk::store(const fs::path& directory,
                                                     const std::vector<PreferenceChange>& changes) {
  assert(image_ && "store() before a successful load()");
  ++stores_;
  const DirectoryLock lock(directory, give_up_at_);
  if (lock.heldByOther())
    return tk::Error{"another instance keeps the preferences directory " + directory.string() + " locked"};
  const fs::path target = linkTarget(directory / kPreferencesFileName);
  // A file its owner may not write is never changed, also by root, whom open() lets through.
  struct stat status {};
  tk::Result<FileDescriptor> opened = openRegular(target, O_RDWR, "cannot write", &status);
  if (!opened.ok()) return opened.error();
  const FileDescriptor& fd = opened.value();
  if (fd.valid() && (status.st_mode & S_IWUSR) == 0) return systemError("cannot write", target, EACCES);

  // What is stored now: the file as another instance may have left it, unless it is as we left it.
  FileImage stored = *image_;
  if (fd.valid() && !(stamp_ && *stamp_ == stampOf(status))) {
    std::string bytes;
    const tk::Result<void> read = readAll(fd.get(), target, status.st_size, bytes);
    if (!read.ok()) return read.error();
    tk::Result<FileImage> decoded = FileImage::decode(std::move(bytes));
    if (decoded.ok() && decoded.value().heldObject() && PreferenceEntries::of(decoded.value()).ok())
      stored = std::move(decoded).value();
  }
  tk::Result<PreferenceEntries> before = PreferenceEntries::of(stored);
  if (!before.ok()) return before.error();

  FileImage next = std::move(stored);
  for (const PreferenceChange& change : changes) change.applyTo(next);

  tk::Result<Replaced> replaced = replaceByRename(target, next, fd.valid() ? &status : nullptr);
  if (!replaced.ok()) return replaced.error();
  if (replaced.value() == Replaced::needsInPlace) {
    tk::Result<void> rewritten = rewriteInPlace(fd.get(), next, status.st_size, target);
    if (!rewritten.ok()) return rewritten.error();
  }
  image_ = std::move(next);
  struct stat written {};
  if (::stat(target.c_str(), &written) == 0)
    stamp_ = stampOf(written);
  else
    stamp_.reset();
  return before;
}

}  // namespace tokbell
