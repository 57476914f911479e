// Paints its child partly transparent, as one layer (overlapping parts do not show through each other).
#pragma once

#include "toolkit/layout/single_child.h"

namespace tk {

class Opacity : public SingleChildRenderWidget {
 public:
  Opacity(double opacity, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), opacity_(opacity) {}
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override {
    if (opacity_ <= 0) return;
    if (opacity_ >= 1) return self.paintChildren(cr, origin);
    cairo_push_group(cr);
    self.paintChildren(cr, origin);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity_);
  }
  // The children look different when the opacity changes, though they paint the same.
  bool paintsItself() const override { return true; }
  bool paintsLike(const RenderWidget& old) const override {
    return opacity_ == static_cast<const Opacity&>(old).opacity_;
  }

 private:
  double opacity_;
};

}  // namespace tk
