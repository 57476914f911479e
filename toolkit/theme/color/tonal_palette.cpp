// A tonal palette: the colours of one HCT hue and chroma at every tone.
#include "toolkit/theme/color/tonal_palette.h"

#include "toolkit/theme/color/hct_solver.h"

namespace tk {

TonalPalette TonalPalette::fromArgb(std::uint32_t argb) {
  const Hct hct = Hct::fromArgb(argb);
  return TonalPalette(hct.hue(), hct.chroma());
}

std::uint32_t TonalPalette::tone(double tone) const {
  return color::solveHct(hue_, chroma_, tone);
}

}  // namespace tk
