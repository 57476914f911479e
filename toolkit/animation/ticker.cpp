// Tickers register with the binding, which drives them from the frame clock.
#include "toolkit/animation/ticker.h"

#include "toolkit/widgets/binding.h"

namespace tk {

void Ticker::start() {
  auto& binding = WidgetsBinding::instance();
  // Started between frames (input that rebuilt before its frame), the last frame's time may be long
  // past, and counting from it would skip the animation.
  start_ = binding.inFrame() ? std::optional(binding.frameTime()) : std::nullopt;
  active_ = true;
  binding.addTicker(this);
  binding.scheduleFrame();
}

void Ticker::tick(TimePoint frame_time) {
  // This frame shows what the start built, at zero elapsed, as a start inside a frame would.
  if (!start_) {
    start_ = frame_time;
    return;
  }
  on_tick_(frame_time - *start_);
}

void Ticker::stop() {
  if (!active_) return;
  active_ = false;
  WidgetsBinding::instance().removeTicker(this);
}

}  // namespace tk
