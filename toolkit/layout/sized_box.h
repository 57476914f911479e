// Gives its child a fixed width and/or height (a negative value leaves that direction to the child).
#pragma once

#include "toolkit/layout/single_child.h"

namespace tk {

class SizedBox : public SingleChildRenderWidget {
 public:
  SizedBox(double width, double height, WidgetPtr child = nullptr, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), width_(width), height_(height) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    BoxConstraints inner = constraints;
    if (width_ >= 0) inner.minWidth = inner.maxWidth = width_;
    if (height_ >= 0) inner.minHeight = inner.maxHeight = height_;
    inner = constraints.enforce(inner);
    if (self.childCount() == 0) return inner.smallest();
    Size size = self.layoutChild(0, inner);
    self.placeChild(0, {0, 0});
    return size;
  }

 private:
  double width_;
  double height_;
};

}  // namespace tk
