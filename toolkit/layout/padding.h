// Insets its child by fixed amounts.
#pragma once

#include "toolkit/layout/single_child.h"

namespace tk {

// Shrinks the constraints by the insets for the child, then adds the insets back to the child's
// size to get its own.
class Padding : public SingleChildRenderWidget {
 public:
  Padding(EdgeInsets padding, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), padding_(padding) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    if (self.childCount() == 0) return constraints.constrain({padding_.horizontal(), padding_.vertical()});
    Size inner = self.layoutChild(0, constraints.deflate(padding_));
    self.placeChild(0, {padding_.left, padding_.top});
    // Constraining again matters when the insets exceed the space: at a tight width of 10 with 16
    // of insets, the child gets 0 and the box reports 10.
    return constraints.constrain({inner.width + padding_.horizontal(), inner.height + padding_.vertical()});
  }

 private:
  EdgeInsets padding_;
};

}  // namespace tk
