// The six tonal palettes of a tonal-spot scheme, derived from one seed colour.
#pragma once

#include <cstdint>

#include "toolkit/theme/color/tonal_palette.h"

namespace tk {

// The seed's hue carried through calm chromas: a muted accent, quieter secondary, a tertiary a
// sixth of the hue circle away, near-grey neutrals tinted with the seed, and a fixed red for errors.
struct SchemePalettes {
  TonalPalette primary;
  TonalPalette secondary;
  TonalPalette tertiary;
  TonalPalette neutral;
  TonalPalette neutralVariant;
  TonalPalette error;

  static SchemePalettes tonalSpot(std::uint32_t seedArgb);
};

}  // namespace tk
