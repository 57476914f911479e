// sRGB, CIE XYZ and L* conversions, and the WCAG contrast ratio of two colours.
#pragma once

#include <cstdint>

#include "toolkit/theme/color/color_math.h"

namespace tk::color {

inline std::uint32_t argbFromRgb(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<std::uint32_t>(red & 0xFF) << 16) |
         (static_cast<std::uint32_t>(green & 0xFF) << 8) | static_cast<std::uint32_t>(blue & 0xFF);
}
inline int redOf(std::uint32_t argb) {
  return (argb >> 16) & 0xFF;
}
inline int greenOf(std::uint32_t argb) {
  return (argb >> 8) & 0xFF;
}
inline int blueOf(std::uint32_t argb) {
  return argb & 0xFF;
}

// The linear light of an 8-bit sRGB channel, on a 0..100 scale.
double linearized(int channel);
// The 8-bit sRGB channel nearest to linear light on a 0..100 scale, clamped to 0..255.
int delinearized(double linear);
// Like delinearized() but unrounded and unclamped: the channel as a real number on 0..255.
double delinearizedExact(double linear);

// Linear sRGB (0..100 per channel) to opaque ARGB.
std::uint32_t argbFromLinearRgb(const Vec3& linear);
Vec3 linearRgbFromArgb(std::uint32_t argb);

// D65-relative XYZ with Y on a 0..100 scale.
Vec3 xyzFromArgb(std::uint32_t argb);
std::uint32_t argbFromXyz(const Vec3& xyz);
const Mat3& linearRgbToXyz();
const Mat3& xyzToLinearRgb();
// The D65 white in the same XYZ scale.
const Vec3& whitePointD65();

// CIE L* (0..100) and relative luminance Y (0..100) of the same lightness.
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(std::uint32_t argb);
// The grey whose L* is nearest to `lstar`.
std::uint32_t argbFromLstar(double lstar);

// WCAG 2.x relative luminance on 0..1 (alpha ignored).
double relativeLuminance(std::uint32_t argb);
// WCAG 2.x contrast ratio, 1..21, symmetric in its arguments (alpha ignored).
double contrastRatio(std::uint32_t a, std::uint32_t b);

}  // namespace tk::color
