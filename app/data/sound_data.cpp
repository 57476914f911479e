// The sound switch's two steps on the preference store; neither waits for the file.
#include "app/data/sound_data.h"

#include "plugins/preferences/library/preference_store.h"

namespace tokbell {

namespace {

constexpr char kSoundKey[] = "sound";

}  // namespace

tk::Future<bool> SoundData::load() {
  return PreferenceStore::obtain().then([](PreferenceStore* store) {
    PreferenceStore::Read<bool> sound = store->readBool(kSoundKey);
    if (!sound.ok()) return tk::Future<bool>::failed(sound.error());
    return tk::Future<bool>::ready(sound.value().value_or(true));
  });
}

tk::Future<void> SoundData::set(bool on) {
  return PreferenceStore::obtain().then([on](PreferenceStore* store) { store->writeBool(kSoundKey, on); });
}

PreferenceWatch SoundData::watch(std::function<void()> changed) {
  return PreferenceStore::watch(kSoundKey, std::move(changed));
}

}  // namespace tokbell
