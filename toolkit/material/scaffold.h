// A screen's frame: top bar, body, a floating slot at the bottom right and the floating transient message.
#pragma once

#include "toolkit/widgets/framework.h"

namespace tk {

inline constexpr double kFloatingMargin = 16;

class Scaffold : public StatefulWidget {
 public:
  struct Slots {
    WidgetPtr app_bar{};   // an AppBar, or nothing
    WidgetPtr body{};      // fills the space below the bar
    WidgetPtr floating{};  // end-aligned, 16 pixels from the body's right and bottom edges
  };
  explicit Scaffold(Slots slots, Key key = {}) : StatefulWidget(std::move(key)), slots_(std::move(slots)) {}
  std::unique_ptr<State> createState() const override;
  const Slots& slots() const { return slots_; }

 private:
  Slots slots_;
};

}  // namespace tk
