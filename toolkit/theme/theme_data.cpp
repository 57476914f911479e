// The light theme from a seed colour.
#include "toolkit/theme/theme_data.h"

namespace tk {

ThemeData ThemeData::light(Color seed) {
  ThemeData theme;
  theme.colors = ColorScheme::lightFromSeed(seed.argb);
  theme.appBarBackground = Color{theme.colors.primary};
  theme.appBarForeground = Color{theme.colors.onPrimary};
  theme.scrim = kBlack.withOpacity(0.54);
  return theme;
}

}  // namespace tk
