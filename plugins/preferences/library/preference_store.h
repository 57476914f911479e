// The preference store: the program's key/value preferences, held in memory and mirrored in one file.
//
// Implements:
//  - obtain(): the single process-wide store; the first call loads it, calls made meanwhile wait for the
//    same load, and every waiter resumes in the order it started to wait; a failed load fails every
//    waiter, and the next call loads again;
//  - the load: the file "preferences.json" in the application data directory (PathProvider), read once
//    per process; members named kPreferenceKeyPrefix + key are the entries; a top-level null member, text
//    that is not UTF-8 or not JSON, or an unreadable file fails it; no file, an empty file or JSON that
//    is not an object is an empty store;
//  - reads from memory only: the value, nothing when absent, or a type error;
//  - writes and erase change memory before returning, then rewrite the whole file as compact JSON in
//    insertion order, foreign members kept as read; one rewrite per change, in the order made;
//  - a failed rewrite prints kSaveErrorLine + the error once and gives false; memory keeps the change;
//  - a rewrite renames a complete new file over the old one, so the file is never torn.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "plugins/preferences/library/preferences_file.h"
#include "toolkit/async/future.h"

namespace tokbell {

// The one diagnostic of the store, followed by the error, on standard output.
inline constexpr char kSaveErrorLine[] = "Error saving preferences to disk: ";

class PreferenceStore : public std::enable_shared_from_this<PreferenceStore> {
 public:
  // A read: the value, nothing when the key is absent, or an error when the entry has another type.
  template <class T>
  using Read = tk::Result<std::optional<T>>;

  // Installs the process-wide store, loaded at its first use; a second call keeps the first store.
  static void registerWith();
  // The store once loaded; continuations run as later tasks, in the order the callers asked.
  static tk::Future<PreferenceStore*> obtain();
  // Drops the installed store, so the next registerWith() starts from an unread file.
  static void resetForTesting();

  Read<std::int64_t> readInt(const std::string& key) const;
  Read<bool> readBool(const std::string& key) const;

  // Each changes memory at once and gives whether its rewrite of the file succeeded.
  tk::Future<bool> writeInt(const std::string& key, std::int64_t value);
  tk::Future<bool> writeBool(const std::string& key, bool value);
  tk::Future<bool> erase(const std::string& key);

  // Only make_shared calls the constructor: async steps keep the store alive through shared_from_this().
  struct Passkey {
   private:
    friend class PreferenceStore;
    Passkey() = default;
  };
  explicit PreferenceStore(Passkey) {}

 private:
  tk::Future<PreferenceStore*> load();
  tk::Future<FileImage> fileImage();
  void set(const std::string& key, FileImage value);
  tk::Future<bool> rewrite();
  void startNextRewrite();
  bool writeImageTo(const tk::Result<std::filesystem::path>& directory);

  bool ready_ = false;
  std::optional<tk::Future<PreferenceStore*>> pending_load_;
  // Every entry, by key without the prefix; never holds null.
  std::map<std::string, FileImage> entries_;
  // The file's members as first read, with every change since; kept once read.
  std::optional<FileImage> image_;
  // One promise per change whose rewrite has not finished, oldest first; the front one is running.
  std::deque<tk::Promise<bool>> rewrites_;
};

}  // namespace tokbell
