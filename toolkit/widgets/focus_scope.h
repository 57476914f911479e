// Marks a route's subtree: keyboard focus moves among the focusable targets of the topmost scope only.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/widgets/render_widget.h"

namespace tk {

class FocusScope : public RenderWidget {
 public:
  // `on_escape` runs for Escape; `on_back` for Alt+Left (either may be empty).
  FocusScope(std::function<void()> on_escape, std::function<void()> on_back, WidgetPtr child, Key key = {})
      : RenderWidget(std::move(key)),
        on_escape_(std::move(on_escape)),
        on_back_(std::move(on_back)),
        child_(std::move(child)) {}
  std::vector<WidgetPtr> children() const override { return {child_}; }
  const std::function<void()>& onEscape() const { return on_escape_; }
  const std::function<void()>& onBack() const { return on_back_; }
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;

 private:
  std::function<void()> on_escape_;
  std::function<void()> on_back_;
  WidgetPtr child_;
};

// The topmost focus scope below `root` (the route that takes input), or `root` when there is none.
Element* topFocusScope(Element* root);

// Every focus scope below `root`, the topmost last, or `root` alone when there is none.
std::vector<Element*> focusScopes(Element* root);

}  // namespace tk
