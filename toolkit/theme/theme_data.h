// Every theme token in one place: colour roles, the type scale and the component colours derived from them.
#pragma once

#include "toolkit/foundation/color.h"
#include "toolkit/painting/text_style.h"
#include "toolkit/theme/color/color_scheme.h"

namespace tk {

// Material Design 3's type scale (sizes in logical pixels).
struct TypeScale {
  TextStyle headlineSmall{.size = 24.0, .weight = 400};  // dialog titles
  TextStyle titleLarge{.size = 22.0, .weight = 400};     // top bar titles
  TextStyle titleMedium{.size = 16.0, .weight = 500};
  TextStyle bodyLarge{.size = 16.0, .weight = 400};
  TextStyle bodyMedium{.size = 14.0, .weight = 400};  // default text, dialog content, transient messages
  TextStyle labelLarge{.size = 14.0, .weight = 500};  // text buttons
  TextStyle bodySmall{.size = 12.0, .weight = 400};   // tooltips
};

struct ThemeData {
  ColorScheme colors{};  // the Material Design 3 roles
  TypeScale text;        // the Material Design 3 type scale
  // Top bar fill: primary, on which white reaches 6.43:1 and 0xFFFAEBD7 5.49:1 for the brand seed (WCAG),
  // where Material's default surface would hide the screens' white titles.
  Color appBarBackground;
  Color appBarForeground;  // default icon and title colour on the bar: onPrimary
  Color scrim;             // behind modal dialogs: black at 54%

  // The light theme whose colour scheme Material Design 3 derives from `seed`.
  static ThemeData light(Color seed);
};

}  // namespace tk
