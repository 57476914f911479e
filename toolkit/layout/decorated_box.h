// Paints a filled, optionally bordered and rounded rectangle behind its child.
#pragma once

#include "toolkit/foundation/color.h"
#include "toolkit/layout/single_child.h"

namespace tk {

struct BoxDecoration {
  Color color = kTransparent;
  Color border_color = kTransparent;
  double border_width = 0;
  double radius = 0;
  bool operator==(const BoxDecoration&) const = default;
};

// Adds a rounded-rectangle path for `rect` to `cr`.
void roundedRectPath(cairo_t* cr, Rect rect, double radius);

class DecoratedBox : public SingleChildRenderWidget {
 public:
  DecoratedBox(BoxDecoration decoration, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), decoration_(decoration) {}
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;
  bool paintsItself() const override { return true; }
  bool paintsLike(const RenderWidget& old) const override {
    return decoration_ == static_cast<const DecoratedBox&>(old).decoration_;
  }
  const BoxDecoration& decoration() const { return decoration_; }

 private:
  BoxDecoration decoration_;
};

// A box filled with one colour; with no child it takes all the space it may.
class ColoredBox : public DecoratedBox {
 public:
  ColoredBox(Color color, WidgetPtr child, Key key = {})
      : DecoratedBox(BoxDecoration{.color = color}, std::move(child), std::move(key)) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    if (self.childCount() == 0) return constraints.biggest();
    return DecoratedBox::layout(self, constraints);
  }
};

}  // namespace tk
