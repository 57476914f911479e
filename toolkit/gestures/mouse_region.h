// The pointer's look over a part of the screen, such as the hand over a link.
#pragma once

#include "toolkit/widgets/pointer_router.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

class MouseRegion : public RenderWidget, public CursorTarget {
 public:
  MouseRegion(MouseCursor cursor, WidgetPtr child, Key key = {})
      : RenderWidget(std::move(key)), cursor_(cursor), child_(std::move(child)) {}
  MouseCursor cursor() const override { return cursor_; }
  std::vector<WidgetPtr> children() const override { return {child_}; }
  bool hitSelf(const RenderElement& self, Offset position) const override {
    return self.size().contains(position);
  }

 private:
  MouseCursor cursor_;
  WidgetPtr child_;
};

}  // namespace tk
