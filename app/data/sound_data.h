// The sound switch, kept across restarts in the preference store under "sound".
#pragma once

#include "toolkit/async/future.h"

namespace tokbell {

class SoundData {
 public:
  SoundData() = delete;

  // The stored switch; on when none is stored.
  static tk::Future<bool> load();
  // Stores the switch. Completes once memory holds it.
  static tk::Future<void> set(bool on);
};

}  // namespace tokbell
