// The merit counter, kept across restarts in the preference store under "credit".
#pragma once

#include <cstdint>
#include <functional>

#include "plugins/preferences/library/preference_watch.h"
#include "toolkit/async/future.h"

namespace tokbell {

class CreditData {
 public:
  CreditData() = delete;

  // The stored count; 0 when none is stored. It includes what other windows stored, as far as it has
  // reached this one.
  static tk::Future<std::int64_t> load();
  // Adds one to the stored count (the largest value is followed by the smallest). Completes once memory
  // holds the new count; a load started right after gives it.
  static tk::Future<void> add();
  // Removes the stored count, so the next load gives 0.
  static tk::Future<void> remove();
  // Runs `changed` each time another window's change of the stored count reaches this one (load() then
  // gives it), until the watch goes.
  static PreferenceWatch watch(std::function<void()> changed);
};

}  // namespace tokbell
