// The UiLoop of the library in production: tasks and timers go to the host's loop.
#pragma once

#include "toolkit/loop/ui_loop.h"

namespace tk {

class HostLoop final : public UiLoop {
 public:
  void post(Task task) override;
  TimerId startTimer(Duration delay, Repeat repeat, Task task) override;
  void cancelTimer(TimerId id) override;
  TimePoint now() const override;
  Handback handback() override;
  Mailbox mailbox() override;
};

}  // namespace tk
