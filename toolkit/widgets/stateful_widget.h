// A widget whose element keeps a State across rebuilds.
#pragma once

#include <memory>

#include "toolkit/widgets/component_element.h"
#include "toolkit/widgets/state.h"
#include "toolkit/widgets/widget.h"

namespace tk {

// Splits a widget into an immutable description and a State that outlives rebuilds:
// createElement() makes a StatefulElement, which owns the State from createState() and leads it
// through set-up, builds, widget changes and disposal.
class StatefulWidget : public Widget {
 public:
  using Widget::Widget;
  virtual std::unique_ptr<State> createState() const = 0;
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

class StatefulElement : public ComponentElement {
 public:
  explicit StatefulElement(WidgetPtr widget);
  void unmount() override;
  State& state() const { return *state_; }

 protected:
  WidgetPtr build() override;
  void willFirstBuild() override;
  void widgetUpdated(const Widget& old) override;

 private:
  std::unique_ptr<State> state_;
};

// Finds the State of type S above `context`.
template <class S>
S* findAncestorState(const BuildContext& context) {
  // Starts at the parent, so the context's own state is never found. The nearest match wins, and
  // null means there is none.
  for (Element* e = context.parent(); e; e = e->parent())
    if (auto* stateful = dynamic_cast<StatefulElement*>(e))
      if (auto* state = dynamic_cast<S*>(&stateful->state())) return state;
  return nullptr;
}

}  // namespace tk
