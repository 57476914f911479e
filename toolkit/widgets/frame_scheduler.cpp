// Frames are drawn only when asked for: by a state change, a running listener or a new root.
#include "toolkit/widgets/frame_scheduler.h"

#include <vector>

namespace tk {

void FrameScheduler::scheduleFrame() {
  repaint_all_ = true;
  scheduleUpdateFrame();
}

void FrameScheduler::scheduleUpdateFrame() {
  if (frame_scheduled_ || in_frame_) return;
  frame_scheduled_ = true;
  request_frame_();
}

void FrameScheduler::beginFrame(TimePoint frame_time) {
  in_frame_ = true;
  frame_scheduled_ = false;
  frame_time_ = frame_time;
  // A listener may remove itself or others while advancing.
  std::vector<FrameListener*> advancing(listeners_.begin(), listeners_.end());
  for (FrameListener* listener : advancing)
    if (listeners_.contains(listener)) listener->onFrame(frame_time);
}

void FrameScheduler::endFrame(bool more_work) {
  ++frames_drawn_;
  in_frame_ = false;
  if (more_work || !listeners_.empty()) scheduleUpdateFrame();
}

}  // namespace tk
