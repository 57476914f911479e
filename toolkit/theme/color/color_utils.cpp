// sRGB, CIE XYZ and L* conversions, and the WCAG contrast ratio of two colours.
#include "toolkit/theme/color/color_utils.h"

#include <algorithm>
#include <cmath>

namespace tk::color {
namespace {

// CIE constants in exact rational form: epsilon = (6/29)^3, kappa = (29/3)^3.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) {
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labInverseF(double ft) {
  const double cube = ft * ft * ft;
  return cube > kEpsilon ? cube : (116.0 * ft - 16.0) / kKappa;
}

}  // namespace

double linearized(int channel) {
  const double normalized = channel / 255.0;
  // 0.040449936 is where the sRGB curve's two pieces meet; no 8-bit value lies near it.
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double delinearizedExact(double linear) {
  const double normalized = linear / 100.0;
  const double encoded =
      normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return encoded * 255.0;
}

int delinearized(double linear) {
  // Zero, negative light (a colour just outside the gamut) and NaN all come out as 0.
  if (!(linear > 0)) return 0;
  const double rounded = std::round(delinearizedExact(linear));
  return static_cast<int>(std::clamp(rounded, 0.0, 255.0));
}

std::uint32_t argbFromLinearRgb(const Vec3& linear) {
  return argbFromRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

Vec3 linearRgbFromArgb(std::uint32_t argb) {
  return {linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))};
}

const Mat3& linearRgbToXyz() {
  // sRGB primaries under D65 (IEC 61966-2-1), with the luminance row exactly 0.2126/0.7152/0.0722.
  static const Mat3 matrix{Vec3{0.41233895, 0.35762064, 0.18051042}, Vec3{0.2126, 0.7152, 0.0722},
                           Vec3{0.01932141, 0.11916382, 0.95034478}};
  return matrix;
}

const Mat3& xyzToLinearRgb() {
  static const Mat3 matrix = inverse(linearRgbToXyz());
  return matrix;
}

const Vec3& whitePointD65() {
  static const Vec3 white{95.047, 100.0, 108.883};
  return white;
}

Vec3 xyzFromArgb(std::uint32_t argb) {
  return multiply(linearRgbToXyz(), linearRgbFromArgb(argb));
}

std::uint32_t argbFromXyz(const Vec3& xyz) {
  return argbFromLinearRgb(multiply(xyzToLinearRgb(), xyz));
}

double yFromLstar(double lstar) {
  return 100.0 * labInverseF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
  return 116.0 * labF(y / 100.0) - 16.0;
}

double lstarFromArgb(std::uint32_t argb) {
  return lstarFromY(xyzFromArgb(argb)[1]);
}

std::uint32_t argbFromLstar(double lstar) {
  const int channel = delinearized(yFromLstar(lstar));
  return argbFromRgb(channel, channel, channel);
}

double relativeLuminance(std::uint32_t argb) {
  // WCAG 2.0 quotes 0.03928 as the curve's knee, the sRGB standard 0.04045; no 8-bit channel
  // (10/255 = 0.0392, 11/255 = 0.0431) falls between them, so linearized() gives WCAG's value.
  const Vec3 linear = linearRgbFromArgb(argb);
  return (0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]) / 100.0;
}

double contrastRatio(std::uint32_t a, std::uint32_t b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace tk::color
