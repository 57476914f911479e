// Calls back once per frame while active, with the time since it started.
#pragma once

#include <functional>

#include "toolkit/loop/ui_loop.h"

namespace tk {

class Ticker {
 public:
  explicit Ticker(std::function<void(Duration elapsed)> on_tick) : on_tick_(std::move(on_tick)) {}
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker() { stop(); }

  // Starts counting from the current frame's time and asks for frames until stopped.
  void start();
  void stop();
  bool active() const { return active_; }

 private:
  friend class WidgetsBinding;
  void tick(TimePoint frame_time) { on_tick_(frame_time - start_); }

  std::function<void(Duration)> on_tick_;
  TimePoint start_{0};
  bool active_ = false;
};

}  // namespace tk
