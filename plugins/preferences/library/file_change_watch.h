// Tells, on a thread of its own, that a file was written or replaced, so a store learns of another
// instance's rewrite before its own next one. Where inotify is not available it tells nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace tokbell {

class FileChangeWatch {
 public:
  // Watches the directory of `file`, since a rewrite by rename gives the file a new inode, and, when `file`
  // is a symbolic link, the directory of each link on the way and of its target, where the rewrites land.
  // `changed` runs on the watch's thread after each write or rename that ends on one of them, our own
  // included; a link made to point elsewhere is followed from then on.
  FileChangeWatch(const std::filesystem::path& file, std::function<void()> changed);
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;
  // Stops the thread and joins it: `changed` never runs after this returns.
  ~FileChangeWatch();

 private:
  // Watches the directories of the paths `file` is reached through now, and no others.
  void follow();
  void watch(const std::function<void()>& changed);

  std::filesystem::path file_;
  int inotify_ = -1;
  int stop_ = -1;
  // The names heard of in each watched directory; on the watch's thread once it runs.
  std::map<int, std::set<std::string>> names_;
  std::thread thread_;
};

}  // namespace tokbell
