// A stateless widget's element builds by asking the widget.
#include "toolkit/widgets/stateless_widget.h"

#include "toolkit/widgets/component_element.h"

namespace tk {

std::unique_ptr<Element> StatelessWidget::createElement(WidgetPtr self) const {
  struct StatelessElement final : ComponentElement {
    using ComponentElement::ComponentElement;
    WidgetPtr build() override { return static_cast<const StatelessWidget&>(widget()).build(*this); }
  };
  return std::make_unique<StatelessElement>(std::move(self));
}

}  // namespace tk
