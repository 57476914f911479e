// Gives the theme to everything below it.
#pragma once

#include "toolkit/theme/theme_data.h"
#include "toolkit/widgets/framework.h"

namespace tk {

class Theme : public StatelessWidget {
 public:
  Theme(ThemeData data, WidgetPtr child, Key key = {})
      : StatelessWidget(std::move(key)), data_(data), child_(std::move(child)) {}
  WidgetPtr build(BuildContext&) const override { return child_; }
  const ThemeData& data() const { return data_; }
  // The nearest theme above `context`; asserts when there is none.
  static const ThemeData& of(const BuildContext& context);

 private:
  ThemeData data_;
  WidgetPtr child_;
};

}  // namespace tk
