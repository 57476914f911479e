// HCT: a colour described by CAM16 hue and chroma with CIE L* as its tone.
#include "toolkit/theme/color/hct.h"

#include "toolkit/theme/color/cam16.h"
#include "toolkit/theme/color/color_utils.h"
#include "toolkit/theme/color/hct_solver.h"

namespace tk {

Hct::Hct(std::uint32_t argb) : argb_(argb) {
  const color::Cam16 cam = color::Cam16::fromArgb(argb_);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = color::lstarFromArgb(argb_);
}

Hct Hct::fromArgb(std::uint32_t argb) {
  return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
  return Hct(color::solveHct(hue, chroma, tone));
}

}  // namespace tk
