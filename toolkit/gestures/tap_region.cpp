// Tap regions: presses, and the focus ring of keyboard use.
#include "toolkit/gestures/tap_region.h"

#include "toolkit/layout/decorated_box.h"
#include "toolkit/widgets/focus_manager.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

Size TapRegion::layout(RenderElement& self, const BoxConstraints& constraints) const {
  if (self.childCount() == 0) return constraints.biggest();
  return RenderWidget::layout(self, constraints);
}

int TapRegion::paintedState(const RenderElement& self) const {
  return ViewScope::viewOf(self).focus().showsRing(&self) ? 1 : 0;
}

void TapRegion::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  self.paintChildren(cr, origin);
  if (!ViewScope::viewOf(self).focus().showsRing(&self)) return;
  // Light outside, dark inside: visible on the red field and on white buttons alike.
  const Size size = self.size();
  cairo_save(cr);
  cairo_set_line_width(cr, 2);
  roundedRectPath(cr, {origin.x + 1, origin.y + 1, size.width - 2, size.height - 2}, 4);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  roundedRectPath(cr, {origin.x + 3, origin.y + 3, size.width - 6, size.height - 6}, 3);
  cairo_set_source_rgb(cr, 0.11, 0.11, 0.13);
  cairo_stroke(cr);
  cairo_restore(cr);
}

WidgetPtr gestureDetector(std::function<void()> on_tap, WidgetPtr child, Key key, Focusable focusable,
                          TapTrigger trigger) {
  return make<TapRegion>(TapRegion::Callbacks{.on_down = {}, .on_tap = std::move(on_tap), .on_cancel = {}},
                         std::move(child), std::move(key), focusable, trigger);
}

}  // namespace tk
