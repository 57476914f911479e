// A rectangle that takes presses: the innermost region under a press owns it, and a release inside it taps.
#pragma once

#include <functional>

#include "toolkit/widgets/render_widget.h"

namespace tk {

class TapRegion : public RenderWidget {
 public:
  struct Callbacks {
    std::function<void(Offset local)> on_down;  // the press began here
    std::function<void()> on_tap;               // released inside
    std::function<void()> on_cancel;            // released outside, or the press was taken away
  };

  // Without callbacks the region only absorbs presses, so nothing beneath it sees them.
  TapRegion(Callbacks callbacks, WidgetPtr child, Key key = {})
      : RenderWidget(std::move(key)), callbacks_(std::move(callbacks)), child_(std::move(child)) {}

  const Callbacks& callbacks() const { return callbacks_; }
  std::vector<WidgetPtr> children() const override {
    if (child_) return {child_};
    return {};
  }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
  bool hitSelf(const RenderElement& self, Offset position) const override { return self.size().contains(position); }

 private:
  Callbacks callbacks_;
  WidgetPtr child_;
};

// A tap region with only a tap handler, and no look of its own.
WidgetPtr gestureDetector(std::function<void()> on_tap, WidgetPtr child, Key key = {});

}  // namespace tk
