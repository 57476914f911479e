// Moves only the drawing of its child; layout and hit testing keep the child's own place.
#pragma once

#include "toolkit/layout/single_child.h"

namespace tk {

class Translate : public SingleChildRenderWidget {
 public:
  Translate(Offset by, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), by_(by) {}
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override {
    self.paintChildren(cr, origin + by_);
  }
  Offset childPaintShift() const override { return by_; }
  Offset by() const { return by_; }

 private:
  Offset by_;
};

}  // namespace tk
