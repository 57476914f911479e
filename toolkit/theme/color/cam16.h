// CAM16: the colour appearance of an sRGB colour (hue, chroma, lightness and kin) and back.
#pragma once

#include <cstdint>

#include "toolkit/theme/color/viewing_conditions.h"

namespace tk::color {

struct Cam16 {
  // Hue angle in degrees, [0, 360).
  double hue = 0;
  // Colourfulness relative to the brightness of a similarly lit white.
  double chroma = 0;
  // Lightness J, 0..100.
  double j = 0;
  // Brightness Q.
  double q = 0;
  // Colourfulness M.
  double m = 0;
  // Saturation s.
  double s = 0;
  // CAM16-UCS coordinates: lightness J* and the Cartesian a*, b*.
  double jstar = 0;
  double astar = 0;
  double bstar = 0;

  static Cam16 fromArgb(std::uint32_t argb, const ViewingConditions& vc = ViewingConditions::standard());
  static Cam16 fromXyz(const Vec3& xyz, const ViewingConditions& vc = ViewingConditions::standard());
  // The appearance with lightness `j`, chroma `chroma` and hue `hueDegrees`.
  static Cam16 fromJch(double j, double chroma, double hueDegrees,
                       const ViewingConditions& vc = ViewingConditions::standard());

  // The XYZ that looks like this under `vc`; may lie outside the sRGB gamut.
  Vec3 toXyz(const ViewingConditions& vc = ViewingConditions::standard()) const;
  // toXyz() rendered to sRGB; channels outside the gamut are clamped.
  std::uint32_t toArgb(const ViewingConditions& vc = ViewingConditions::standard()) const;
  // Euclidean distance in CAM16-UCS, rescaled the way CAM16-UCS suggests (1.41 * d^0.63).
  double distance(const Cam16& other) const;
};

// The inverse model up to adaptation: the post-adaptation cone responses of lightness `j`, chroma `chroma`
// and hue `hueRadians` under `vc`. Cam16::toXyz() and the HCT solver undo the adaptation each in its own
// space.
Vec3 adaptedFromJch(double j, double chroma, double hueRadians, const ViewingConditions& vc);

}  // namespace tk::color
