// Children on top of one another, later ones above; each placed at the alignment.
#pragma once

#include "toolkit/widgets/render_widget.h"

namespace tk {

enum class StackFit { loose, expand };

class Stack : public RenderWidget {
 public:
  Stack(std::vector<WidgetPtr> children, StackFit fit = StackFit::loose,
        Alignment alignment = Alignment::topLeft(), Key key = {})
      : RenderWidget(std::move(key)), children_(std::move(children)), fit_(fit), alignment_(alignment) {}

  std::vector<WidgetPtr> children() const override { return children_; }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;

 private:
  std::vector<WidgetPtr> children_;
  StackFit fit_;
  Alignment alignment_;
};

}  // namespace tk
