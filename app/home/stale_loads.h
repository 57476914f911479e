// Loads of a value that a screen also sets itself, ahead of the store (a reset shows 0 at once). Loads end
// in the order they started, but one that started before the screen's latest setting ends with what the
// store held before it: shown, it would put the old value back, so it is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace tokbell {

class StaleLoads {
 public:
  // The screen has set the value: the loads under way are out of date.
  void setHere() { ++settings_; }

  // `take`, for the value of a load starting now: it runs only if the screen has not set the value since.
  // The result must not outlive this object.
  template <class T>
  std::function<void(const T&)> unlessSetSince(std::function<void(const T&)> take) {
    return [this, started = settings_, take = std::move(take)](const T& value) {
      if (settings_ == started) take(value);
    };
  }

 private:
  std::uint64_t settings_ = 0;
};

}  // namespace tokbell
