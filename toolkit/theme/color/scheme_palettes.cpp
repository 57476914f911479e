// The six tonal palettes of a tonal-spot scheme, derived from one seed colour.
#include "toolkit/theme/color/scheme_palettes.h"

#include "toolkit/theme/color/color_math.h"
#include "toolkit/theme/color/hct.h"

namespace tk {

SchemePalettes SchemePalettes::tonalSpot(std::uint32_t seedArgb) {
  const double hue = Hct::fromArgb(seedArgb).hue();
  return SchemePalettes{
      .primary = TonalPalette(hue, 36.0),
      .secondary = TonalPalette(hue, 16.0),
      .tertiary = TonalPalette(color::sanitizeDegrees(hue + 60.0), 24.0),
      .neutral = TonalPalette(hue, 6.0),
      .neutralVariant = TonalPalette(hue, 8.0),
      .error = TonalPalette(25.0, 84.0),
  };
}

}  // namespace tk
