// Children side by side in runs: a child that does not fit on the current run starts the next one below.
#pragma once

#include "toolkit/widgets/render_widget.h"

namespace tk {

// Each run is centred across the width the wrap takes, and its children centred within the run's height.
class Wrap : public RenderWidget {
 public:
  explicit Wrap(std::vector<WidgetPtr> children, Key key = {})
      : RenderWidget(std::move(key)), children_(std::move(children)) {}

  std::vector<WidgetPtr> children() const override { return children_; }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;

 private:
  std::vector<WidgetPtr> children_;
};

}  // namespace tk
