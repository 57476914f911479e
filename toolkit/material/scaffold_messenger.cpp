// A message slides in, holds on a timer without drawing frames, and slides out. A newer message cuts the
// one on screen short: what it said may no longer be true.
#include "toolkit/material/scaffold_messenger.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "toolkit/animation/ticker.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

namespace {

class ScaffoldMessengerState : public StateOf<ScaffoldMessenger>, public ScaffoldMessenger::Controller {
 public:
  ScaffoldMessengerState() : ticker_([this](Duration elapsed) { animate(elapsed); }) {}

  WidgetPtr build(BuildContext&) override { return widget().child(); }

  void dispose() override {
    ticker_.stop();
    cancelHold();
  }

  void showSnackBar(const std::string& text) override {
    // Only the newest waits: one that came between would be outdated by the time it showed.
    waiting_ = text;
    switch (phase_) {
      case Phase::idle:
        next();
        break;
      case Phase::entering:
      case Phase::holding:
        leave();
        break;
      case Phase::leaving:
        break;
    }
  }

  std::optional<ScaffoldMessenger::Showing> showing() const override {
    if (phase_ == Phase::idle) return std::nullopt;
    return ScaffoldMessenger::Showing{current_, presence_, serial_};
  }

  void addListener(State* scaffold, std::function<void()> refresh) override {
    listeners_[scaffold] = std::move(refresh);
  }
  void removeListener(State* scaffold) override { listeners_.erase(scaffold); }

 private:
  enum class Phase { idle, entering, holding, leaving };

  void next() {
    if (!waiting_) {
      phase_ = Phase::idle;
      notify();
      return;
    }
    current_ = std::move(*waiting_);
    waiting_.reset();
    ++serial_;
    phase_ = Phase::entering;
    presence_ = 0;
    restartTicker();
    notify();
  }

  // Goes out from wherever it has come to, at the pace of a full exit.
  void leave() {
    cancelHold();
    if (presence_ <= 0) {
      next();
      return;
    }
    phase_ = Phase::leaving;
    leave_from_ = presence_;
    restartTicker();
  }

  void animate(Duration elapsed) {
    const double t = double(elapsed.count()) / double(kSnackBarTransition.count());
    const bool done = phase_ == Phase::entering ? t >= 1 : t >= leave_from_;
    presence_ = phase_ == Phase::entering ? std::min(1.0, t) : std::max(0.0, leave_from_ - t);
    notify();
    if (!done) return;
    ticker_.stop();
    if (phase_ == Phase::entering) {
      phase_ = Phase::holding;
      hold_timer_ = uiLoop().startTimer(kSnackBarShow, Repeat::once, [this] {
        hold_timer_ = 0;
        leave();
      });
    } else {
      next();
    }
  }

  void restartTicker() {
    ticker_.stop();
    ticker_.start(ViewScope::viewOf(context()).frames());
  }

  void cancelHold() {
    if (hold_timer_) uiLoop().cancelTimer(std::exchange(hold_timer_, 0));
  }

  void notify() {
    // A copy: a refresh may register or remove listeners.
    auto listeners = listeners_;
    for (auto& [scaffold, refresh] : listeners) refresh();
  }

  std::optional<std::string> waiting_;
  std::string current_;
  std::uint64_t serial_ = 0;
  Phase phase_ = Phase::idle;
  double presence_ = 0;
  double leave_from_ = 1;
  Ticker ticker_;
  TimerId hold_timer_ = 0;
  std::map<State*, std::function<void()>> listeners_;
};

}  // namespace

std::unique_ptr<State> ScaffoldMessenger::createState() const {
  return std::make_unique<ScaffoldMessengerState>();
}

ScaffoldMessenger::Controller& ScaffoldMessenger::of(const BuildContext& context) {
  auto* messenger = findAncestorState<ScaffoldMessengerState>(context);
  assert(messenger &&
         "ScaffoldMessenger::of() outside a ScaffoldMessenger: put the screen below a MaterialApp");
  return *messenger;
}

}  // namespace tk
