// Tap regions: presses, and the focus ring of keyboard use.
#include "toolkit/gestures/tap_region.h"

#include <algorithm>
#include <cmath>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/widgets/focus_manager.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

// Sizes a tap region and draws its focus ring. paintedState() and paint() both ask showsRing(), so
// the reported state matches what is drawn; a change to what the ring depends on must reach both.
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
  // Light outside, dark inside: visible on the red field and on white buttons alike. Both lie within the
  // region, so the ring never reaches past the control's room (nor past the window's edge).
  const Size size = self.size();
  // The outline `depth` inside the region's own, with concentric corners.
  const auto outline = [&](double depth) {
    if (ring_.circular) {
      const double radius = std::max(0.0, std::min(size.width, size.height) / 2 - depth);
      cairo_new_sub_path(cr);
      cairo_arc(cr, origin.x + size.width / 2, origin.y + size.height / 2, radius, 0, 2 * M_PI);
    } else {
      roundedRectPath(cr,
                      {origin.x + depth, origin.y + depth, size.width - 2 * depth, size.height - 2 * depth},
                      std::max(0.0, ring_.radius - depth));
    }
  };
  cairo_save(cr);
  cairo_set_line_width(cr, 2);
  outline(1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  outline(3);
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
