// The sound switch, kept across restarts in the preference store under "sound".
#pragma once

#include <functional>

#include "plugins/preferences/library/preference_watch.h"
#include "toolkit/async/future.h"

namespace tokbell {

class SoundData {
 public:
  SoundData() = delete;

  // The stored switch; on when none is stored.
  static tk::Future<bool> load();
  // Stores the switch. Completes once memory holds it.
  static tk::Future<void> set(bool on);
  // Runs `changed` each time another window's change of the stored switch reaches this one (load() then
  // gives it), until the watch goes.
  static PreferenceWatch watch(std::function<void()> changed);
};

}  // namespace tokbell
