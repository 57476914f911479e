// The CAM16 viewing conditions: the surroundings a colour is judged in, precomputed for the model.
#include "toolkit/theme/color/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/theme/color/color_utils.h"

namespace tk::color {
namespace {

// Linear blend: an `amount` of 0 gives `from` and 1 gives `to`; `amount` is not clamped.
double lerp(double from, double to, double amount) {
  return (1.0 - amount) * from + amount * to;
}

}  // namespace

const Mat3& conesFromXyz() {
  static const Mat3 m16{Vec3{0.401288, 0.650173, -0.051461}, Vec3{-0.250268, 1.204414, 0.045854},
                        Vec3{-0.002079, 0.048952, 0.953127}};
  return m16;
}

const Mat3& xyzFromCones() {
  // Derived from conesFromXyz() on first use, so the two matrices stay inverses if one is edited.
  static const Mat3 inverseM16 = inverse(conesFromXyz());
  return inverseM16;
}

// The power is taken of the magnitude, since a negative base with a fractional exponent gives NaN;
// copysign then restores the sign. A `scaled` of 1 gives 400 / 28.13, about 14.22.
double adaptedResponse(double scaled) {
  const double compressed = std::pow(std::abs(scaled), 0.42);
  return std::copysign(400.0 * compressed / (compressed + 27.13), scaled);
}

double unadaptedResponse(double adapted) {
  const double magnitude = std::abs(adapted);
  // Solves the forward formula for `compressed`: 14.22 gives 27.13 * 14.22 / 385.78, about 1. Past
  // 400 the quotient turns negative, and max() makes it 0 before the fractional power.
  const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
  return std::copysign(std::pow(base, 1.0 / 0.42), adapted);
}

ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
  ViewingConditions vc;
  const Vec3 whiteCones = multiply(conesFromXyz(), whitePoint);
  const double f = 0.8 + surround / 10.0;
  // Two segments that meet at 0.59: surround 0, 1 and 2 give f = 0.8, 0.9 and 1.0, hence c =
  // 0.525, 0.59 and 0.69.
  vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
  vc.nc = f;
  const double degree =
      discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  const double d = std::clamp(degree, 0.0, 1.0);
  // Full adaptation (d = 1) scales each white cone to 100; d = 0 leaves a gain of 1.
  for (int i = 0; i < 3; ++i) vc.rgbD[i] = d * (100.0 / whiteCones[i]) + 1.0 - d;

  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4f = 1.0 - k4;
  vc.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
  vc.flRoot = std::pow(vc.fl, 0.25);

  // `backgroundLstar` must be above 0, because nbb divides by a power of n.
  vc.n = yFromLstar(backgroundLstar) / whitePoint[1];
  vc.z = 1.48 + std::sqrt(vc.n);
  vc.nbb = 0.725 / std::pow(vc.n, 0.2);
  vc.ncb = vc.nbb;

  Vec3 whiteAdapted{};
  for (int i = 0; i < 3; ++i) {
    // The white goes through the same steps as a colour would, so fl and rgbD must be set by now.
    whiteAdapted[i] = adaptedResponse(vc.fl * vc.rgbD[i] * whiteCones[i] / 100.0);
  }
  vc.aw = (2.0 * whiteAdapted[0] + whiteAdapted[1] + 0.05 * whiteAdapted[2]) * vc.nbb;
  return vc;
}

const ViewingConditions& ViewingConditions::standard() {
  // 200 lux reflected by a mid-grey card: L_A = (200 / pi) * Y(L* 50) / 100.
  static const ViewingConditions conditions =
      make(whitePointD65(), 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
  return conditions;
}

}  // namespace tk::color
