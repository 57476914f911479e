// The preferences file on disk, on the store's background thread: read at the first load, then read again
// when another instance rewrote it, and each window's changes applied to what is stored at that moment and
// the result written, under a lock that every running instance takes, so two windows never lose each
// other's changes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "plugins/preferences/library/preferences_file.h"
#include "toolkit/async/future.h"

namespace tokbell {

// The largest preferences file read, a million times what the program writes itself. A larger one (a sparse
// file may claim any size) fails the read and is left as it is.
inline constexpr std::size_t kMaxPreferencesFileBytes = std::size_t{256} << 20;

class PreferencesDisk {
 public:
  using Clock = std::chrono::steady_clock;

  // The entries of the file in `directory`. The file is read by the first call that gets that far; later
  // calls give what it held, so a null member fails every load of the run. Without the lock: a rewrite
  // by rename is whole for readers, and the first screen should not wait for another window's rewrite.
  tk::Result<PreferenceEntries> load(const std::filesystem::path& directory);

  // From `when` on, a wait for another instance's lock stops and the work it guards fails (or, for the
  // removal of temporaries, is skipped). Safe from any thread, also while a wait is under way.
  void giveUpWaitingAt(Clock::time_point when);

  // Removes the temporary files that killed processes left beside the file in `directory`.
  void removeStaleTemporaries(const std::filesystem::path& directory);

  // Applies `changes`, in order, to the file as it is stored now (or to the last content known, when it
  // is missing or holds no usable object) and writes the result. Gives the entries as they were stored
  // before the changes, so the caller can replay its own changes over them.
  tk::Result<PreferenceEntries> store(const std::filesystem::path& directory,
                                      const std::vector<PreferenceChange>& changes);

  // What another instance stored since this one last read or wrote the file, with the number of store()
  // calls made before it was read; nothing when the file is as this instance knows it, or is unusable.
  struct Foreign {
    PreferenceEntries entries;
    std::uint64_t after_stores;
  };
  std::optional<Foreign> reread(const std::filesystem::path& directory);

  // What stat tells of a file's content: a writer changes at least one of them.
  struct Stamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    bool operator==(const Stamp& other) const;
  };

 private:
  // The file as last read or written by this process, and its stamp then.
  std::optional<FileImage> image_;
  std::optional<Stamp> stamp_;
  std::uint64_t stores_ = 0;
  std::atomic<Clock::rep> give_up_at_{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace tokbell
