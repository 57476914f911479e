// A rectangle that takes presses: the innermost region under a press owns it, and a release inside it taps.
#pragma once

#include <functional>

#include "toolkit/widgets/render_widget.h"
#include "toolkit/widgets/tap_target.h"

namespace tk {

// The outline the focus ring traces inside the region, so it follows the control's shape: the region's
// rectangle with rounded corners, or the circle inscribed in it.
struct RingShape {
  double radius = 4;  // corner radius of the rectangle
  bool circular = false;
  bool operator==(const RingShape&) const = default;
};

class TapRegion : public RenderWidget, public TapTarget {
 public:
  using Callbacks = TapCallbacks;

  // Without callbacks the region only absorbs presses, so nothing beneath it sees them.
  TapRegion(Callbacks callbacks, WidgetPtr child, Key key = {}, Focusable focusable = Focusable::no,
            TapTrigger trigger = TapTrigger::release, RingShape ring = {})
      : RenderWidget(std::move(key)),
        callbacks_(std::move(callbacks)),
        child_(std::move(child)),
        focusable_(focusable),
        trigger_(trigger),
        ring_(ring) {}

  const Callbacks& callbacks() const override { return callbacks_; }
  Focusable focusable() const override { return focusable_; }
  TapTrigger trigger() const override { return trigger_; }
  std::vector<WidgetPtr> children() const override {
    if (child_) return {child_};
    return {};
  }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
  bool hitSelf(const RenderElement& self, Offset position) const override {
    return self.size().contains(position);
  }
  // Paints the child, and the focus ring while the region has a visible focus.
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;
  // The focus ring.
  bool paintsItself() const override { return true; }
  int paintedState(const RenderElement& self) const override;
  // The ring follows the focus, which paintedState() reports; the callbacks paint nothing.
  bool paintsLike(const RenderWidget& old) const override {
    return ring_ == static_cast<const TapRegion&>(old).ring_;
  }

 private:
  Callbacks callbacks_;
  WidgetPtr child_;
  Focusable focusable_;
  TapTrigger trigger_;
  RingShape ring_;
};

// A tap region with only a tap handler, and no look of its own.
WidgetPtr gestureDetector(std::function<void()> on_tap, WidgetPtr child, Key key = {},
                          Focusable focusable = Focusable::no, TapTrigger trigger = TapTrigger::release);

}  // namespace tk
