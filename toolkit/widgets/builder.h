// A stateless widget whose build is a function, for inline use.
#pragma once

#include <functional>
#include <utility>

#include "toolkit/widgets/stateless_widget.h"

namespace tk {

class Builder : public StatelessWidget {
 public:
  explicit Builder(std::function<WidgetPtr(BuildContext&)> builder, Key key = {})
      : StatelessWidget(std::move(key)), builder_(std::move(builder)) {}
  WidgetPtr build(BuildContext& context) const override { return builder_(context); }

 private:
  std::function<WidgetPtr(BuildContext&)> builder_;
};

}  // namespace tk
