// A tappable area with Material 3 feedback: a state layer of the content colour while hovered (8 %), focused
// by the keyboard (10 %) or pressed (10 %), and the standard ripple, a circle that spreads from the press and
// fades after release.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "toolkit/animation/ticker.h"
#include "toolkit/foundation/color.h"
#include "toolkit/widgets/framework.h"

namespace tk {

struct InkStyle {
  double radius = 0;             // corner radius of the area the ink is clipped to
  Color color = kTransparent;    // ripple colour; transparent takes the theme's onSurface at 12%
  bool circular = false;         // clip to the inscribed circle (icon buttons)
  Color content = kTransparent;  // the control's content colour for the state layers; transparent takes
                                 // the ripple colour, opaque
  EdgeInsets inset{};            // the ink's area within the well: the whole well takes presses, so a
                                 // small control gets a larger target without looking larger
  bool operator==(const InkStyle&) const = default;
};

// State layer opacities of Material 3; one shows at a time, the press before the focus before the hover.
inline constexpr double kHoverLayerOpacity = 0.08;
inline constexpr double kFocusLayerOpacity = 0.10;
inline constexpr double kPressLayerOpacity = 0.10;

class InkWell : public StatefulWidget {
 public:
  using Style = InkStyle;
  InkWell(std::function<void()> on_tap, WidgetPtr child, Style style = {}, Key key = {})
      : StatefulWidget(std::move(key)), on_tap_(std::move(on_tap)), child_(std::move(child)), style_(style) {}
  std::unique_ptr<State> createState() const override;

  const std::function<void()>& onTap() const { return on_tap_; }
  const WidgetPtr& child() const { return child_; }
  const Style& style() const { return style_; }

 private:
  std::function<void()> on_tap_;
  WidgetPtr child_;
  Style style_;
};

// One ripple's geometry and timing, in the well's coordinates.
struct Ripple {
  Offset center;
  TimePoint started{0};
  std::optional<TimePoint> released;
  bool operator==(const Ripple&) const = default;
};

// Ripple timing: spread while held, then fade.
inline constexpr Duration kRippleSpread{225000};
inline constexpr Duration kRippleFade{375000};

}  // namespace tk
