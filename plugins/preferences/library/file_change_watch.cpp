// inotify on the file's directory and an eventfd to stop, both polled by the watch's thread.
#include "plugins/preferences/library/file_change_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tokbell {

FileChangeWatch::FileChangeWatch(const std::filesystem::path& file, std::function<void()> changed)
    : inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (inotify_ < 0 || stop_ < 0 ||
      ::inotify_add_watch(inotify_, file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
    return;
  thread_ = std::thread(
      [this, name = file.filename().string(), changed = std::move(changed)] { watch(name, changed); });
}

FileChangeWatch::~FileChangeWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (stop_ >= 0) ::close(stop_);
}

void FileChangeWatch::watch(const std::string& name, const std::function<void()>& changed) {
  alignas(inotify_event) char buffer[4096];
  pollfd watched[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    bool ours = false;
    for (;;) {
      const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && name == event->name)) ours = true;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // One call for a burst of events: the reader looks at the file as it is by then.
    if (ours) changed();
  }
}

}  // namespace tokbell
