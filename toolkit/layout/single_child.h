// Base for render widgets that hold at most one child.
#pragma once

#include "toolkit/widgets/render_widget.h"

namespace tk {

class SingleChildRenderWidget : public RenderWidget {
 public:
  SingleChildRenderWidget(WidgetPtr child, Key key)
      : RenderWidget(std::move(key)), child_(std::move(child)) {}
  std::vector<WidgetPtr> children() const override {
    if (child_) return {child_};
    return {};
  }
  const WidgetPtr& child() const { return child_; }

 private:
  WidgetPtr child_;
};

}  // namespace tk
