// A widget made of other widgets, without state.
#pragma once

#include <memory>

#include "toolkit/widgets/element.h"
#include "toolkit/widgets/widget.h"

namespace tk {

class StatelessWidget : public Widget {
 public:
  using Widget::Widget;
  virtual WidgetPtr build(BuildContext& context) const = 0;
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

}  // namespace tk
