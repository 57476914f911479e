// Frames on request: the host draws one when asked, and listeners advance with each.
#pragma once

#include <functional>
#include <set>
#include <utility>

#include "toolkit/loop/ui_loop.h"

namespace tk {

// Called at the start of every frame while added (tickers).
class FrameListener {
 public:
  virtual void onFrame(TimePoint frame_time) = 0;

 protected:
  ~FrameListener() = default;
};

class FrameScheduler {
 public:
  // `request_frame` asks the host for one frame.
  explicit FrameScheduler(std::function<void()> request_frame) : request_frame_(std::move(request_frame)) {}

  // Asks for one frame unless one is already asked for; inside a frame its end decides. That frame repaints
  // the whole view, since what changed is not known.
  void scheduleFrame();
  // The same for rebuilds and listeners, whose changes the frame finds and repaints by itself.
  void scheduleUpdateFrame();
  // Whether the frame being prepared repaints the whole view; asking clears it for the next.
  bool takeRepaintAll() { return std::exchange(repaint_all_, false); }
  bool inFrame() const { return in_frame_; }
  // Time of the frame being drawn, or of the last one.
  TimePoint frameTime() const { return frame_time_; }
  // The number of frames drawn so far (for tests and benchmarks).
  long framesDrawn() const { return frames_drawn_; }

  void addListener(FrameListener* listener) { listeners_.insert(listener); }
  void removeListener(FrameListener* listener) { listeners_.erase(listener); }

  // Opens the frame at `frame_time` and advances every listener to it.
  void beginFrame(TimePoint frame_time);
  // Closes the frame; asks for the next one while `more_work` or while listeners are added.
  void endFrame(bool more_work);
  // Closes a frame that failed part-way, asking for no other: the next change asks again, so a fault that
  // stays does not fail every frame at the display's rate.
  void abandonFrame() { in_frame_ = false; }

 private:
  std::function<void()> request_frame_;
  std::set<FrameListener*> listeners_;
  bool frame_scheduled_ = false;
  bool repaint_all_ = true;
  bool in_frame_ = false;
  TimePoint frame_time_{0};
  long frames_drawn_ = 0;
};

}  // namespace tk
