// A listener on the preference store, held by whoever listens: the store stops calling it when the watch
// goes, so a screen that goes first is never called.
#pragma once

#include <functional>
#include <utility>

namespace tokbell {

class PreferenceWatch {
 public:
  PreferenceWatch() = default;
  // `remove` takes the listener off the store; it runs once, when the watch goes or is replaced.
  explicit PreferenceWatch(std::function<void()> remove) : remove_(std::move(remove)) {}
  PreferenceWatch(PreferenceWatch&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
  PreferenceWatch& operator=(PreferenceWatch&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, {});
    }
    return *this;
  }
  PreferenceWatch(const PreferenceWatch&) = delete;
  PreferenceWatch& operator=(const PreferenceWatch&) = delete;
  ~PreferenceWatch() { reset(); }

  void reset() {
    if (remove_) std::exchange(remove_, {})();
  }

 private:
  std::function<void()> remove_;
};

}  // namespace tokbell
