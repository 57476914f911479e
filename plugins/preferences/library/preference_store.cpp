// The store's states (not loaded, loading, ready), its reads from memory and its ordered rewrites.
#include "plugins/preferences/library/preference_store.h"

#include <cassert>
#include <iostream>
#include <limits>

#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/atomic_file.h"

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

std::string memberName(const std::string& key) {
  return kPreferenceKeyPrefix + key;
}

bool hasPrefix(const std::string& name) {
  return name.starts_with(kPreferenceKeyPrefix);
}

// The entries of `image`, or an error when a top-level member is null.
tk::Result<std::map<std::string, FileImage>> entriesOf(const FileImage& image) {
  std::map<std::string, FileImage> entries;
  for (const auto& [name, value] : image.items()) {
    if (value.is_null()) return tk::Error{"the preferences file holds null under \"" + name + "\""};
    if (hasPrefix(name)) entries[name.substr(std::char_traits<char>::length(kPreferenceKeyPrefix))] = value;
  }
  return entries;
}

tk::Error typeError(const std::string& key, const char* expected) {
  return tk::Error{"the preference \"" + key + "\" is not " + expected};
}

}  // namespace

void PreferenceStore::registerWith() {
  if (!installedStore()) installedStore() = std::make_shared<PreferenceStore>(Passkey{});
}

void PreferenceStore::resetForTesting() {
  installedStore().reset();
}

tk::Future<PreferenceStore*> PreferenceStore::obtain() {
  if (!installedStore())
    return tk::Future<PreferenceStore*>::failed(
        tk::Error{"the preference store is not installed (PreferenceStore::registerWith did not run)"});
  return installedStore()->load();
}

tk::Future<PreferenceStore*> PreferenceStore::load() {
  if (ready_) return tk::Future<PreferenceStore*>::ready(this);
  if (pending_load_) return *pending_load_;
  // The first caller waits on the same future as later ones, so all resume in the order they asked.
  tk::Promise<PreferenceStore*> loaded;
  pending_load_ = loaded.future();
  auto self = shared_from_this();
  fileImage().listen([self, loaded](const tk::Result<FileImage>& image) mutable {
    self->pending_load_.reset();
    if (!image.ok()) return loaded.fail(image.error());
    tk::Result<std::map<std::string, FileImage>> entries = entriesOf(image.value());
    if (!entries.ok()) return loaded.fail(entries.error());
    self->entries_ = entries.value();
    self->ready_ = true;
    loaded.resolve(self.get());
  });
  return loaded.future();
}

tk::Future<FileImage> PreferenceStore::fileImage() {
  if (image_) return tk::Future<FileImage>::ready(*image_);
  auto self = shared_from_this();
  return preferenceDirectory().then([self](const fs::path& directory) {
    // A failed read keeps nothing, so the next load reads the file again.
    tk::Result<FileImage> image = readFileImage(directory / kPreferencesFileName);
    if (!image.ok()) return tk::Future<FileImage>::failed(image.error());
    self->image_ = image.value();
    return tk::Future<FileImage>::ready(*self->image_);
  });
}

PreferenceStore::Read<std::int64_t> PreferenceStore::readInt(const std::string& key) const {
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return std::optional<std::int64_t>();
  const FileImage& value = entry->second;
  if (!value.is_number_integer()) return typeError(key, "an integer");
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return typeError(key, "a signed 64-bit integer");
  return std::optional<std::int64_t>(value.get<std::int64_t>());
}

PreferenceStore::Read<bool> PreferenceStore::readBool(const std::string& key) const {
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return std::optional<bool>();
  if (!entry->second.is_boolean()) return typeError(key, "a truth value");
  return std::optional<bool>(entry->second.get<bool>());
}

tk::Future<bool> PreferenceStore::writeInt(const std::string& key, std::int64_t value) {
  set(key, FileImage(value));
  return rewrite();
}

tk::Future<bool> PreferenceStore::writeBool(const std::string& key, bool value) {
  set(key, FileImage(value));
  return rewrite();
}

tk::Future<bool> PreferenceStore::erase(const std::string& key) {
  assert(ready_ && image_ && "erase() on a store that obtain() has not given");
  entries_.erase(key);
  image_->erase(memberName(key));
  return rewrite();
}

void PreferenceStore::set(const std::string& key, FileImage value) {
  assert(ready_ && image_ && "a write on a store that obtain() has not given");
  entries_[key] = value;
  (*image_)[memberName(key)] = std::move(value);
}

tk::Future<bool> PreferenceStore::rewrite() {
  tk::Promise<bool> written;
  rewrites_.push_back(written);
  if (rewrites_.size() == 1) startNextRewrite();
  return written.future();
}

void PreferenceStore::startNextRewrite() {
  auto self = shared_from_this();
  // The directory is looked up again each time: it may have been deleted since.
  preferenceDirectory().listen([self](const tk::Result<fs::path>& directory) {
    const bool ok = self->writeImageTo(directory);
    tk::Promise<bool> finished = self->rewrites_.front();
    self->rewrites_.pop_front();
    finished.resolve(ok);
    if (!self->rewrites_.empty()) self->startNextRewrite();
  });
}

bool PreferenceStore::writeImageTo(const tk::Result<fs::path>& directory) {
  tk::Result<void> outcome =
      directory.ok() ? replaceFileContents(directory.value() / kPreferencesFileName, encodeFileImage(*image_))
                     : tk::Result<void>(directory.error());
  if (outcome.ok()) return true;
  std::cout << kSaveErrorLine << outcome.error().message << std::endl;
  return false;
}

}  // namespace tokbell
