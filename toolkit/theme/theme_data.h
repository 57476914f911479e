// Every theme token in one place: colour roles, the type scale and the component colours derived from them.
#pragma once

#include "toolkit/foundation/color.h"
#include "toolkit/painting/text_style.h"
#include "toolkit/theme/color/color_scheme.h"

namespace tk {

// Material Design 3's type scale (sizes in logical pixels).
struct TypeScale {
  TextStyle headlineSmall{24.0, 400, std::nullopt};  // dialog titles
  TextStyle titleLarge{22.0, 400, std::nullopt};     // top bar titles
  TextStyle titleMedium{16.0, 500, std::nullopt};
  TextStyle bodyLarge{16.0, 400, std::nullopt};
  TextStyle bodyMedium{14.0, 400, std::nullopt};  // default text, dialog content, transient messages
  TextStyle labelLarge{14.0, 500, std::nullopt};  // text buttons
};

struct ThemeData {
  ColorScheme colors;  // the Material Design 3 roles
  TypeScale text;      // the Material Design 3 type scale
  // Top bar fill: primary, on which white reaches 6.43:1 and 0xFFFAEBD7 5.49:1 for the brand seed (WCAG),
  // where Material's default surface would hide the screens' white titles.
  Color appBarBackground;
  Color appBarForeground;              // default icon and title colour on the bar: onPrimary
  Color scrim;                         // behind modal dialogs: black at 54%

  // The light theme whose colour scheme Material Design 3 derives from `seed`.
  static ThemeData light(Color seed);
};

}  // namespace tk
