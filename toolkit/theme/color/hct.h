// HCT: a colour described by CAM16 hue and chroma with CIE L* as its tone.
#pragma once

#include <cstdint>

namespace tk {

// An sRGB colour together with its hue (degrees, [0, 360)), chroma (0 and up; the largest reachable
// value depends on hue and tone) and tone (L*, 0..100), in the standard viewing conditions.
// Alpha is carried through untouched; the colour attributes describe the opaque colour.
class Hct {
 public:
  static Hct fromArgb(std::uint32_t argb);
  // The sRGB colour nearest to the request; when the chroma is out of reach it is lowered and the
  // hue and tone are kept as closely as 8-bit sRGB allows.
  static Hct from(double hue, double chroma, double tone);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  std::uint32_t argb() const { return argb_; }

 private:
  explicit Hct(std::uint32_t argb);

  std::uint32_t argb_;
  double hue_;
  double chroma_;
  double tone_;
};

}  // namespace tk
