// The CAM16 viewing conditions: the surroundings a colour is judged in, precomputed for the model.
#pragma once

#include "toolkit/theme/color/color_math.h"

namespace tk::color {

struct ViewingConditions {
  // Background luminance relative to the white point.
  double n = 0;
  // Achromatic response of the white point.
  double aw = 0;
  // Background and chromatic induction factors (equal in CAM16).
  double nbb = 0;
  double ncb = 0;
  // Surround exponent and chromatic induction factor.
  double c = 0;
  double nc = 0;
  // Per-channel degree-of-adaptation gains.
  Vec3 rgbD{};
  // Luminance-level adaptation factor and its fourth root.
  double fl = 0;
  double flRoot = 0;
  // Base exponential nonlinearity.
  double z = 0;

  // `adaptingLuminance` in cd/m^2; `surround` 0 (dark) .. 2 (average); tones are L*.
  static ViewingConditions make(const Vec3& whitePoint, double adaptingLuminance, double backgroundLstar,
                                double surround, bool discountingIlluminant);
  // Average surround, D65 white, a mid-grey (L* 50) background lit at 200 lux: the conditions HCT uses.
  static const ViewingConditions& standard();
};

// Cone responses (CAM16's M16 matrix) from XYZ, and back.
const Mat3& conesFromXyz();
const Mat3& xyzFromCones();

// The compressive post-adaptation response of one cone channel; `scaled` is F_L * D * cone / 100.
double adaptedResponse(double scaled);
// The inverse of adaptedResponse(); responses at or past the 400 asymptote give 0 or the largest value.
double unadaptedResponse(double adapted);

}  // namespace tk::color
