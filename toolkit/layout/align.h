// Places its child, loosely constrained, at an alignment within the space it takes.
#pragma once

#include "toolkit/layout/single_child.h"

namespace tk {

// Whether a child taller than the space keeps its height, standing out evenly above and below when centred.
enum class VerticalOverflow { clamp, keep };

class Align : public SingleChildRenderWidget {
 public:
  Align(Alignment alignment, WidgetPtr child, Key key = {},
        VerticalOverflow overflow = VerticalOverflow::clamp)
      : SingleChildRenderWidget(std::move(child), std::move(key)),
        alignment_(alignment),
        overflow_(overflow) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    if (self.childCount() == 0) return constraints.biggest();
    BoxConstraints inner = constraints.loosen();
    if (overflow_ == VerticalOverflow::keep) inner.maxHeight = kInfinity;
    Size child = self.layoutChild(0, inner);
    // Unbounded directions shrink to the child.
    Size size = constraints.constrain({constraints.hasBoundedWidth() ? kInfinity : child.width,
                                       constraints.hasBoundedHeight() ? kInfinity : child.height});
    self.placeChild(0, alignment_.place(child, size));
    return size;
  }

 private:
  Alignment alignment_;
  VerticalOverflow overflow_;
};

class Center : public Align {
 public:
  explicit Center(WidgetPtr child, Key key = {})
      : Align(Alignment::center(), std::move(child), std::move(key)) {}
};

}  // namespace tk
