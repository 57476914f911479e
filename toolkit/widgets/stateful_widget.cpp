// The state is created with the element, set up at mount and disposed at unmount.
#include "toolkit/widgets/stateful_widget.h"

#include <memory>
#include <utility>

namespace tk {

std::unique_ptr<Element> StatefulWidget::createElement(WidgetPtr self) const {
  return std::make_unique<StatefulElement>(std::move(self));
}

StatefulElement::StatefulElement(WidgetPtr widget)
    : ComponentElement(std::move(widget)),
      state_(static_cast<const StatefulWidget&>(this->widget()).createState()) {
  state_->widget_ = widgetPtr();
}

void StatefulElement::willFirstBuild() {
  state_->element_ = this;
  state_->setUp();
}

void StatefulElement::widgetUpdated(const Widget& old) {
  state_->widget_ = widgetPtr();
  state_->didUpdateWidget(old);
}

void StatefulElement::unmount() {
  ComponentElement::unmount();
  state_->dispose();
  state_->element_ = nullptr;
}

WidgetPtr StatefulElement::build() {
  return state_->build(*this);
}

}  // namespace tk
