// Tells, on a thread of its own, that a file was written or replaced, so a store learns of another
// instance's rewrite before its own next one. Where inotify is not available it tells nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace tokbell {

class FileChangeWatch {
 public:
  // Watches the directory of `file`, since a rewrite by rename gives the file a new inode. `changed` runs
  // on the watch's thread after each write or rename that ends on `file`, our own included.
  FileChangeWatch(const std::filesystem::path& file, std::function<void()> changed);
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;
  // Stops the thread and joins it: `changed` never runs after this returns.
  ~FileChangeWatch();

 private:
  void watch(const std::string& name, const std::function<void()>& changed);

  int inotify_ = -1;
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace tokbell
