// inotify on the directories the file is reached through and an eventfd to stop, both polled by the
// watch's thread.
#include "plugins/preferences/library/file_change_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "plugins/preferences/library/link_chain.h"

namespace tokbell {

namespace {

// A rewrite closes a written file or renames one over the name; a link is made anew or renamed over.
constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

}  // namespace

FileChangeWatch::FileChangeWatch(const std::filesystem::path& file, std::function<void()> changed)
    : file_(file),
      inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (inotify_ < 0 || stop_ < 0) return;
  follow();
  if (names_.empty()) return;
  thread_ = std::thread([this, changed = std::move(changed)] { watch(changed); });
}

FileChangeWatch::~FileChangeWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Nothing reads the eventfd back, so it stays readable and a thread busy in `changed` still
    // sees the stop at its next poll.
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (stop_ >= 0) ::close(stop_);
}

void FileChangeWatch::follow() {
  std::map<int, std::set<std::string>> names;
  for (const std::filesystem::path& path : linkChain(file_)) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    // A directory watched already keeps its descriptor.
    const int descriptor = ::inotify_add_watch(inotify_, directory.c_str(), kChanges);
    if (descriptor >= 0) names[descriptor].insert(path.filename().string());
  }
  // Added first and dropped after, so no change between the two goes unheard.
  for (const auto& [descriptor, unused] : names_)
    if (!names.contains(descriptor)) ::inotify_rm_watch(inotify_, descriptor);
  names_ = std::move(names);
}

void FileChangeWatch::watch(const std::function<void()>& changed) {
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
        if (event->mask & IN_Q_OVERFLOW) {
          ours = true;
        } else if (event->len > 0) {
          const auto names = names_.find(event->wd);
          if (names != names_.end() && names->second.contains(event->name)) ours = true;
        }
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (!ours) continue;
    // A link may point elsewhere now: its new target is watched before the reader looks at it.
    follow();
    // One call for a burst of events: the reader looks at the file as it is by then.
    changed();
  }
}

}  // namespace tokbell
