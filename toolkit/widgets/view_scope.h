// The root of every tree a view shows: the view, and its settings as values every widget below inherits.
#pragma once

#include <utility>

#include "toolkit/widgets/stateless_widget.h"
#include "toolkit/widgets/view.h"

namespace tk {

// Read at build time: a change rebuilds the whole tree.
struct ViewSettings {
  // The desktop's text scale: text sizes are multiplied by it, pictures keep theirs.
  double text_scale = 1;
};

class ViewScope : public StatelessWidget {
 public:
  ViewScope(View& view, ViewSettings settings, WidgetPtr child)
      : view_(&view), settings_(settings), child_(std::move(child)) {}
  WidgetPtr build(BuildContext&) const override { return child_; }

  // The view that shows `element`; every tree the binding shows has one at its root.
  static View& viewOf(const Element& element);
  // The settings of the view above `context`, or the defaults outside any.
  static ViewSettings settingsOf(const BuildContext& context);

 private:
  static const ViewScope* above(const Element& element);

  View* view_;
  ViewSettings settings_;
  WidgetPtr child_;
};

}  // namespace tk
