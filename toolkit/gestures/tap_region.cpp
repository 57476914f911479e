// Tap regions fill their constraints when they have no child.
#include "toolkit/gestures/tap_region.h"

namespace tk {

Size TapRegion::layout(RenderElement& self, const BoxConstraints& constraints) const {
  if (self.childCount() == 0) return constraints.biggest();
  return RenderWidget::layout(self, constraints);
}

WidgetPtr gestureDetector(std::function<void()> on_tap, WidgetPtr child, Key key) {
  return make<TapRegion>(TapRegion::Callbacks{nullptr, std::move(on_tap), nullptr}, std::move(child), std::move(key));
}

}  // namespace tk
