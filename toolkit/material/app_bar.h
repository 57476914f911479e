// The top bar: a toolbar at least 56 high (leading control, title, actions) and an optional strip below it.
#pragma once

#include <vector>

#include "toolkit/widgets/framework.h"

namespace tk {

inline constexpr double kToolbarHeight = 56;

class AppBar : public StatelessWidget {
 public:
  struct Slots {
    WidgetPtr leading{};               // e.g. a back button
    WidgetPtr title{};                 // shown in the theme's titleLarge on the bar's foreground
    std::vector<WidgetPtr> actions{};  // right-aligned
    WidgetPtr bottom{};                // a strip below the toolbar
    double bottom_height = 0;          // at text scale 1; the strip grows with the text
  };
  explicit AppBar(Slots slots, Key key = {}) : StatelessWidget(std::move(key)), slots_(std::move(slots)) {}
  WidgetPtr build(BuildContext& context) const override;

 private:
  Slots slots_;
};

}  // namespace tk
