// The store's states (not loaded, loading, ready), its reads from memory and its ordered rewrites, which
// run on the worker thread while the UI thread keeps the order of results.
#include "plugins/preferences/library/preference_store.h"

#include <cassert>
#include <iostream>

#include "plugins/path_provider/library/path_provider.h"

namespace tokbell {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<PreferenceStore>& installedStore() {
  static std::shared_ptr<PreferenceStore> store;
  return store;
}

tk::Future<fs::path> preferenceDirectory() {
  std::shared_ptr<PathProvider> provider = PathProvider::installed();
  if (!provider)
    return tk::Future<fs::path>::failed(
        tk::Error{"no application data directory provider is installed (PathProvider::registerWith)"});
  return provider->applicationDataDirectory();
}

}  // namespace

void PreferenceStore::registerWith() {
  if (!installedStore()) installedStore() = std::make_shared<PreferenceStore>(Passkey{});
}

void PreferenceStore::resetForTesting() {
  installedStore().reset();
}

PreferenceWatch PreferenceStore::watch(std::string key, std::function<void()> changed) {
  const std::shared_ptr<PreferenceStore>& store = installedStore();
  if (!store) return {};
  const std::uint64_t id = store->next_watcher_++;
  store->watchers_.emplace(id, Watcher{std::move(key), std::move(changed)});
  return PreferenceWatch([weak = std::weak_ptr(store), id] {
    if (std::shared_ptr<PreferenceStore> self = weak.lock()) self->watchers_.erase(id);
  });
}

tk::Future<PreferenceStore*> PreferenceStore::obtain() {
  if (!installedStore())
    return tk::Future<PreferenceStore*>::failed(
        tk::Error{"the preference store is not installed (PreferenceStore::registerWith did not run)"});
  return installedStore()->load();
}

template <class Job, class Done>
void PreferenceStore::inBackground(Job job, Done done) {
  // The job holds no reference to the store: the last one must never be dropped on the worker thread.
  std::weak_ptr<PreferenceStore> weak = weak_from_this();
  auto handback = std::make_shared<tk::Handback>(tk::uiLoop().handback());
  worker_.run([job = std::move(job), done = std::move(done), weak, handback]() mutable {
    auto outcome = job();
    handback->post([done = std::move(done), weak, outcome = std::move(outcome)]() mutable {
      if (std::shared_ptr<PreferenceStore> self = weak.lock()) done(*self, outcome);
    });
  });
}

tk::Future<PreferenceStore*> PreferenceStore::load() {
  if (ready_) return tk::Future<PreferenceStore*>::ready(this);
  if (pending_load_) return *pending_load_;
  // The first caller waits on the same future as later ones, so all resume in the order they asked.
  tk::Promise<PreferenceStore*> loaded;
  pending_load_ = loaded.future();
  auto self = shared_from_this();
  preferenceDirectory().listen([self, loaded](const tk::Result<fs::path>& directory) mutable {
    if (!directory.ok()) {
      self->pending_load_.reset();
      return loaded.fail(directory.error());
    }
    // Read in the background too: what the UI thread does for the load does not grow with the file.
    self->inBackground(
        [disk = self->disk_, path = directory.value()] { return disk->load(path); },
        [loaded, path = directory.value()](PreferenceStore& store,
                                           const tk::Result<PreferenceEntries>& entries) mutable {
          store.pending_load_.reset();
          if (!entries.ok()) return loaded.fail(entries.error());
          store.entries_ = store.settled_ = entries.value();
          store.ready_ = true;
          store.directory_ = path;
          store.worker_.run([disk = store.disk_, path] { disk->removeStaleTemporaries(path); });
          store.watchForeignWrites(path);
          loaded.resolve(&store);
        });
  });
  return loaded.future();
}

tk::Future<bool> PreferenceStore::writeInt(const std::string& key, std::int64_t value) {
  return change(PreferenceChange{PreferenceChange::Kind::set, key, value});
}

tk::Future<bool> PreferenceStore::writeBool(const std::string& key, bool value) {
  return change(PreferenceChange{PreferenceChange::Kind::set, key, value});
}

tk::Future<bool> PreferenceStore::increment(const std::string& key) {
  return change(PreferenceChange{PreferenceChange::Kind::increment, key, {}});
}

tk::Future<bool> PreferenceStore::erase(const std::string& key) {
  return change(PreferenceChange{PreferenceChange::Kind::erase, key, {}});
}

tk::Future<bool> PreferenceStore::change(PreferenceChange change) {
  assert(ready_ && "a change on a store that obtain() has not given");
  change.applyTo(entries_);
  tk::Promise<bool> written;
  queued_.push_back(Step{std::move(change), written});
  if (!rewrite_running_) startRewrite();
  return written.future();
}

void PreferenceStore::startRewrite() {
  rewrite_running_ = true;
  rewriting_ = std::move(queued_);
  queued_.clear();
  rewriting_changes_ = carried_;
  for (const Step& step : rewriting_) rewriting_changes_.push_back(step.change);
  rewriting_outcome_ = std::make_shared<RewriteOutcome>();
  auto self = shared_from_this();
  // The directory is looked up again each time: it may have been deleted since.
  preferenceDirectory().listen([self](const tk::Result<fs::path>& directory) {
    if (!directory.ok()) return self->finishRewrite(directory.error());
    self->directory_ = directory.value();
    self->inBackground(
        [disk = self->disk_, path = directory.value(), changes = self->rewriting_changes_,
         outcome = self->rewriting_outcome_] {
          tk::Result<PreferenceEntries> stored_before = disk->store(path, changes);
          outcome->ran = true;
          if (!stored_before.ok()) outcome->error = stored_before.error();
          return stored_before;
        },
        [](PreferenceStore& store, const tk::Result<PreferenceEntries>& stored_before) {
          ++store.rewrites_ended_;
          store.finishRewrite(stored_before);
        });
  });
}

PreferenceStore::~PreferenceStore() {
  // The loop no longer runs, so the rewrite under way will not start the next one: the worker writes
  // what is left after it, before it is joined below.
  disk_->giveUpWaitingAt(PreferencesDisk::Clock::now() + kExitLockWait);
  if (!directory_ || (!rewrite_running_ && carried_.empty())) return;
  std::vector<PreferenceChange> queued;
  for (const Step& step : queued_) queued.push_back(step.change);
  auto last = [disk = disk_, path = *directory_, running = rewrite_running_, outcome = rewriting_outcome_,
               running_changes = rewriting_changes_, running_steps = rewriting_.size(), carried = carried_,
               queued = std::move(queued)] {
    std::vector<PreferenceChange> changes;
    std::size_t unprinted = queued.size();
    if (!running) {
      changes = carried;
    } else if (!outcome->ran || outcome->error) {
      // Its result never reached the loop, so its lines are printed here, once.
      for (std::size_t i = 0; outcome->ran && i < running_steps; ++i)
        std::cout << kSaveErrorLine << outcome->error->message << std::endl;
      if (!outcome->ran) unprinted += running_steps;
      changes = running_changes;
    }
    changes.insert(changes.end(), queued.begin(), queued.end());
    if (changes.empty()) return;
    const tk::Result<PreferenceEntries> stored_before = disk->store(path, changes);
    if (stored_before.ok()) return;
    for (std::size_t i = 0; i < unprinted; ++i)
      std::cout << kSaveErrorLine << stored_before.error().message << std::endl;
  };
  worker_.run(std::move(last));
}

void PreferenceStore::finishRewrite(const tk::Result<PreferenceEntries>& stored_before) {
  const bool written = stored_before.ok();
  // This rewrite's changes over what was stored before it, then the changes made since.
  PreferenceEntries now = written ? stored_before.value() : settled_;
  if (written) {
    for (const PreferenceChange& change : carried_) change.applyTo(now);
    carried_.clear();
  }
  std::deque<Step> steps = std::move(rewriting_);
  rewriting_.clear();
  rewriting_changes_.clear();
  rewrite_running_ = false;
  for (Step& step : steps) {
    step.change.applyTo(now);
    if (!written) {
      std::cout << kSaveErrorLine << stored_before.error().message << std::endl;
      carried_.push_back(std::move(step.change));
    }
    step.written.resolve(written);
  }
  settled_ = now;
  for (const Step& step : queued_) step.change.applyTo(now);
  takeIn(std::move(now));
  if (!queued_.empty()) startRewrite();
  // A re-read that waited for this rewrite's end.
  takeInForeignWrites();
}

void PreferenceStore::watchForeignWrites(const fs::path& directory) {
  // The job holds no reference to the store, only to what it shares with the worker.
  auto reread = [disk = disk_, path = directory, inbox = foreign_, mailbox = tk::uiLoop().mailbox(),
                 weak = weak_from_this()] {
    std::optional<PreferencesDisk::Foreign> found = disk->reread(path);
    if (!found) return;
    {
      std::lock_guard lock(inbox->mutex);
      inbox->found = std::move(found);
    }
    mailbox.post([weak] {
      if (std::shared_ptr<PreferenceStore> self = weak.lock()) self->takeInForeignWrites();
    });
  };
  watch_ = std::make_unique<FileChangeWatch>(directory / kPreferencesFileName,
                                             [worker = &worker_, reread] { worker->run(reread); });
}

void PreferenceStore::takeInForeignWrites() {
  std::optional<PreferencesDisk::Foreign> found;
  {
    std::lock_guard lock(foreign_->mutex);
    // A re-read that followed a rewrite whose end is still on its way waits for that end.
    if (!foreign_->found || foreign_->found->after_stores > rewrites_ended_) return;
    found = std::move(foreign_->found);
    foreign_->found.reset();
  }
  // A rewrite that ended since read the file later, and memory holds what it found.
  if (found->after_stores < rewrites_ended_) return;
  // None of the unwritten changes is in what was read: the failed ones, the rewrite under way (it ran
  // after the re-read) and those queued behind it.
  PreferenceEntries now = std::move(found->entries);
  for (const PreferenceChange& change : carried_) change.applyTo(now);
  settled_ = now;
  for (const Step& step : rewriting_) step.change.applyTo(now);
  for (const Step& step : queued_) step.change.applyTo(now);
  takeIn(std::move(now));
}

void PreferenceStore::takeIn(PreferenceEntries now) {
  std::vector<std::uint64_t> told;
  for (const auto& [id, watcher] : watchers_) {
    const nlohmann::json* before = entries_.find(watcher.key);
    const nlohmann::json* after = now.find(watcher.key);
    if (before && after ? *before != *after : before != after) told.push_back(id);
  }
  entries_ = std::move(now);
  // As tasks of their own: a watcher may read, change or stop watching, which a read in progress must
  // not see.
  for (const std::uint64_t id : told)
    tk::uiLoop().post([weak = weak_from_this(), id] {
      std::shared_ptr<PreferenceStore> self = weak.lock();
      if (!self) return;
      auto watcher = self->watchers_.find(id);
      if (watcher == self->watchers_.end()) return;
      const std::function<void()> changed = watcher->second.changed;
      changed();
    });
}

}  // namespace tokbell
