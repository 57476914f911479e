// A tonal palette: the colours of one HCT hue and chroma at every tone.
#pragma once

#include <cstdint>

#include "toolkit/theme/color/hct.h"

namespace tk {

class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromArgb(std::uint32_t argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

  // The palette's colour at `tone` (0..100); its chroma is lower where the gamut is too narrow.
  std::uint32_t tone(double tone) const;
  Hct hct(double tone) const { return Hct::fromArgb(this->tone(tone)); }

 private:
  double hue_;
  double chroma_;
};

}  // namespace tk
