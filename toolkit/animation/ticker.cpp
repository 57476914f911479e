// Tickers listen to the frames of the view they animate in, which come from the host's frame clock.
#include "toolkit/animation/ticker.h"

namespace tk {

void Ticker::start(FrameScheduler& frames) {
  stop();
  frames_ = &frames;
  // Started between frames (input that rebuilt before its frame), the last frame's time may be long
  // past, and counting from it would skip the animation.
  start_ = frames.inFrame() ? std::optional(frames.frameTime()) : std::nullopt;
  active_ = true;
  frames.addListener(this);
  frames.scheduleUpdateFrame();
}

void Ticker::onFrame(TimePoint frame_time) {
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
  frames_->removeListener(this);
  frames_ = nullptr;
}

}  // namespace tk
