// A message slides in, holds on a timer without drawing frames, slides out, and the next one follows.
#include "toolkit/material/scaffold_messenger.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <map>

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
    if (hold_timer_) uiLoop().cancelTimer(hold_timer_);
  }

  void showSnackBar(const std::string& text) override {
    queue_.push_back(text);
    if (phase_ == Phase::idle) next();
  }

  std::optional<ScaffoldMessenger::Showing> showing() const override {
    if (phase_ == Phase::idle) return std::nullopt;
    return ScaffoldMessenger::Showing{current_, presence_};
  }

  void addListener(State* scaffold, std::function<void()> refresh) override {
    listeners_[scaffold] = std::move(refresh);
  }
  void removeListener(State* scaffold) override { listeners_.erase(scaffold); }

 private:
  enum class Phase { idle, entering, holding, leaving };

  void next() {
    if (queue_.empty()) {
      phase_ = Phase::idle;
      notify();
      return;
    }
    current_ = queue_.front();
    queue_.pop_front();
    phase_ = Phase::entering;
    presence_ = 0;
    ticker_.start(ViewScope::viewOf(context()).frames());
    notify();
  }

  void animate(Duration elapsed) {
    const double t = std::min(1.0, double(elapsed.count()) / kSnackBarTransition.count());
    presence_ = phase_ == Phase::entering ? t : 1 - t;
    notify();
    if (t < 1) return;
    ticker_.stop();
    if (phase_ == Phase::entering) {
      phase_ = Phase::holding;
      hold_timer_ = uiLoop().startTimer(kSnackBarShow, Repeat::once, [this] {
        hold_timer_ = 0;
        phase_ = Phase::leaving;
        ticker_.start(ViewScope::viewOf(context()).frames());
      });
    } else {
      next();
    }
  }

  void notify() {
    // A copy: a refresh may register or remove listeners.
    auto listeners = listeners_;
    for (auto& [scaffold, refresh] : listeners) refresh();
  }

  std::deque<std::string> queue_;
  std::string current_;
  Phase phase_ = Phase::idle;
  double presence_ = 0;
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
