// Tickers register with the binding, which drives them from the frame clock.
#include "toolkit/animation/ticker.h"

#include "toolkit/widgets/binding.h"

namespace tk {

void Ticker::start() {
  auto& binding = WidgetsBinding::instance();
  start_ = binding.frameTime();
  active_ = true;
  binding.addTicker(this);
  binding.scheduleFrame();
}

void Ticker::stop() {
  if (!active_) return;
  active_ = false;
  WidgetsBinding::instance().removeTicker(this);
}

}  // namespace tk
