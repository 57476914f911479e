// The preference store: the program's key/value preferences, held in memory and mirrored in one file.
//
// Implements:
//  - obtain(): the single process-wide store; the first call loads it, calls made meanwhile wait for the
//    same load, and every waiter resumes in the order it started to wait; a failed load fails every
//    waiter, and the next call loads again;
//  - the load: the file "preferences.json" in the application data directory (PathProvider), read once
//    per process; members named kPreferenceKeyPrefix + key are the entries; a top-level null member, text
//    that is not UTF-8 or not JSON, or a file that is unreadable, not a regular file or larger than
//    kMaxPreferencesFileBytes fails it; no file, an empty file or JSON that is not an object is an empty
//    store;
//  - reads from memory only: the value, nothing when absent, or a type error;
//  - writes, increments and erase change memory before returning; each change is then applied to what
//    the file holds at that moment (another running instance may have changed it) and the file is
//    rewritten, in the order the changes were made; changes that queue up meanwhile share a rewrite;
//    memory then takes in what the file held, with the changes made since on top;
//  - the first load and the rewrites run on a background thread, rewrites under a lock every instance
//    takes; the UI thread never waits for them; the first load opens the file without blocking and then
//    has temporary files of dead processes removed;
//  - a failed rewrite prints kSaveErrorLine + the error once per change it carried and gives false;
//    memory keeps the changes, and the next rewrite carries them again;
//  - another instance's rewrite is noticed as it happens and the file re-read in the background; memory
//    takes in what it stored, with this instance's changes not yet written on top, as soon as the re-read
//    is back on the UI loop (or at the next read, whichever comes first), without waiting;
//  - watch(key): told on the UI loop each time memory took in another instance's change of that key, by a
//    re-read or by what a rewrite found stored, so a screen can show it without waiting for a change of
//    its own;
//  - foreign members are written back with the text they were read with;
//  - when the store goes (the program ends), the changes not yet written are written before the worker
//    is joined; a wait for another instance's lock then stops after kExitLockWait, and each change left
//    unwritten prints its line.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plugins/preferences/library/file_change_watch.h"
#include "plugins/preferences/library/preference_watch.h"
#include "plugins/preferences/library/preferences_disk.h"
#include "plugins/preferences/library/preferences_file.h"
#include "toolkit/async/future.h"
#include "toolkit/async/serial_worker.h"

namespace tokbell {

// How long a store on its way out waits for another instance that holds the lock.
inline constexpr std::chrono::seconds kExitLockWait{2};

// The one diagnostic of the store, followed by the error, on standard output.
inline constexpr char kSaveErrorLine[] = "Error saving preferences to disk: ";

class PreferenceStore : public std::enable_shared_from_this<PreferenceStore> {
 public:
  template <class T>
  using Read = PreferenceEntries::Read<T>;

  // Installs the process-wide store, loaded at its first use; a second call keeps the first store.
  static void registerWith();
  // The store once loaded; continuations run as later tasks, in the order the callers asked.
  static tk::Future<PreferenceStore*> obtain();
  // Drops the installed store, so the next registerWith() starts from an unread file.
  static void resetForTesting();
  // Runs `changed` as a task of the UI loop each time memory takes in another instance's change of `key`:
  // a read of it now gives another value (or none). A load or a change of this instance's own is no news.
  // Until the watch goes; nothing is watched when no store is installed.
  static PreferenceWatch watch(std::string key, std::function<void()> changed);

  // Memory as it is now, every change made so far included, over what another instance stored as far as
  // this one has learnt of it.
  Read<std::int64_t> readInt(const std::string& key) {
    takeInForeignWrites();
    return entries_.readInt(key);
  }
  Read<bool> readBool(const std::string& key) {
    takeInForeignWrites();
    return entries_.readBool(key);
  }

  // Each changes memory at once and gives whether its rewrite of the file succeeded.
  tk::Future<bool> writeInt(const std::string& key, std::int64_t value);
  tk::Future<bool> writeBool(const std::string& key, bool value);
  // Adds one, wrapping from the largest value to the smallest; an absent entry counts as 0.
  tk::Future<bool> increment(const std::string& key);
  tk::Future<bool> erase(const std::string& key);

  // Only make_shared calls the constructor: async steps keep the store alive through shared_from_this().
  struct Passkey {
   private:
    friend class PreferenceStore;
    Passkey() = default;
  };
  explicit PreferenceStore(Passkey) {}
  ~PreferenceStore();

 private:
  // A change waiting for its rewrite.
  struct Step {
    PreferenceChange change;
    tk::Promise<bool> written;
  };

  // How the rewrite under way ended, as the worker thread saw it.
  struct RewriteOutcome {
    bool ran = false;
    std::optional<tk::Error> error;
  };

  tk::Future<PreferenceStore*> load();
  tk::Future<bool> change(PreferenceChange change);
  void startRewrite();
  void finishRewrite(const tk::Result<PreferenceEntries>& stored_before);
  void watchForeignWrites(const std::filesystem::path& directory);
  void takeInForeignWrites();
  // Memory becomes `now`, which holds another instance's changes; the watchers of each key whose value
  // that changes are told.
  void takeIn(PreferenceEntries now);
  // Runs `job` on the background thread and hands its outcome to `done` on the UI loop, unless the store
  // is gone by then.
  template <class Job, class Done>
  void inBackground(Job job, Done done);

  bool ready_ = false;
  std::optional<tk::Future<PreferenceStore*>> pending_load_;
  // Every change applied.
  PreferenceEntries entries_;
  // As the last finished rewrite left the file (or, after a failed one, as it should be).
  PreferenceEntries settled_;
  // Changes of failed rewrites, carried by the next one before its own.
  std::vector<PreferenceChange> carried_;
  // The steps of the rewrite under way, and those made since.
  std::deque<Step> rewriting_;
  std::deque<Step> queued_;
  bool rewrite_running_ = false;
  // Everything the rewrite under way carries, and where it tells how it ended.
  std::vector<PreferenceChange> rewriting_changes_;
  std::shared_ptr<RewriteOutcome> rewriting_outcome_;
  // What the background re-read last found that no read has taken in yet, and the rewrites this instance
  // has seen end: a re-read is taken in once every rewrite made before it has ended here.
  struct ForeignInbox {
    std::mutex mutex;
    std::optional<PreferencesDisk::Foreign> found;
  };
  std::shared_ptr<ForeignInbox> foreign_ = std::make_shared<ForeignInbox>();
  std::uint64_t rewrites_ended_ = 0;
  struct Watcher {
    std::string key;
    std::function<void()> changed;
  };
  std::map<std::uint64_t, Watcher> watchers_;
  std::uint64_t next_watcher_ = 0;
  // The data directory as last looked up.
  std::optional<std::filesystem::path> directory_;
  // Used only on worker_'s thread.
  std::shared_ptr<PreferencesDisk> disk_ = std::make_shared<PreferencesDisk>();
  // Near the end, so it is joined before the members above go.
  tk::SerialWorker worker_;
  // Last: it queues re-reads on worker_, so it stops first.
  std::unique_ptr<FileChangeWatch> watch_;
};

}  // namespace tokbell
