// CAM16: the colour appearance of an sRGB colour (hue, chroma, lightness and kin) and back.
#include "toolkit/theme/color/cam16.h"

#include <cmath>
#include <numbers>

#include "toolkit/theme/color/color_utils.h"

namespace tk::color {
namespace {

constexpr double kPi = std::numbers::pi;

// Eccentricity of the hue circle: how strongly each hue's chroma is amplified.
double eccentricity(double hueRadians) {
  return 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
}

// CAM16's chroma-to-t exponent base, (1.64 - 0.29^n)^0.73.
double chromaBase(const ViewingConditions& vc) {
  return std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
}

// Fills in the UCS coordinates and the brightness-based attributes from J, C and h.
void completeFromJch(Cam16& cam, const ViewingConditions& vc) {
  cam.q = 4.0 / vc.c * std::sqrt(cam.j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
  cam.m = cam.chroma * vc.flRoot;
  const double alpha = cam.j == 0 ? 0.0 : cam.chroma / std::sqrt(cam.j / 100.0);
  cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
  cam.jstar = (1.0 + 100.0 * 0.007) * cam.j / (1.0 + 0.007 * cam.j);
  const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
  const double hueRadians = cam.hue * kPi / 180.0;
  cam.astar = mstar * std::cos(hueRadians);
  cam.bstar = mstar * std::sin(hueRadians);
}

}  // namespace

Cam16 Cam16::fromArgb(std::uint32_t argb, const ViewingConditions& vc) {
  return fromXyz(xyzFromArgb(argb), vc);
}

Cam16 Cam16::fromXyz(const Vec3& xyz, const ViewingConditions& vc) {
  const Vec3 cones = multiply(conesFromXyz(), xyz);
  Vec3 adapted{};
  for (int i = 0; i < 3; ++i) adapted[i] = adaptedResponse(vc.fl * vc.rgbD[i] * cones[i] / 100.0);

  // Opponent axes: red-green a, yellow-blue b, and the achromatic signals.
  const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
  const double b = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
  const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
  const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;

  Cam16 cam;
  const double degrees = std::atan2(b, a) * 180.0 / kPi;
  cam.hue = degrees < 0 ? degrees + 360.0 : degrees >= 360.0 ? degrees - 360.0 : degrees;
  const double hueRadians = cam.hue * kPi / 180.0;

  const double achromatic = p2 * vc.nbb;
  cam.j = 100.0 * std::pow(achromatic / vc.aw, vc.c * vc.z);

  // The unique-hue correction is periodic, so no need to shift hues below 20.14 degrees.
  const double p1 = 50000.0 / 13.0 * eccentricity(hueRadians) * vc.nc * vc.ncb;
  const double t = p1 * std::hypot(a, b) / (u + 0.305);
  const double alpha = chromaBase(vc) * std::pow(t, 0.9);
  cam.chroma = alpha * std::sqrt(cam.j / 100.0);
  completeFromJch(cam, vc);
  return cam;
}

Cam16 Cam16::fromJch(double j, double chroma, double hueDegrees, const ViewingConditions& vc) {
  Cam16 cam;
  cam.j = j;
  cam.chroma = chroma;
  cam.hue = sanitizeDegrees(hueDegrees);
  completeFromJch(cam, vc);
  return cam;
}

Vec3 adaptedFromJch(double j, double chroma, double hueRadians, const ViewingConditions& vc) {
  const double alpha = (chroma == 0 || j == 0) ? 0.0 : chroma / std::sqrt(j / 100.0);
  const double t = std::pow(alpha / chromaBase(vc), 1.0 / 0.9);

  const double achromatic = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
  const double p1 = eccentricity(hueRadians) * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double p2 = achromatic / vc.nbb;
  const double hueSin = std::sin(hueRadians);
  const double hueCos = std::cos(hueRadians);
  // Solving the a/b equations for their common factor avoids dividing by sin or cos of the hue.
  const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hueCos + 108.0 * t * hueSin);
  const double a = gamma * hueCos;
  const double b = gamma * hueSin;

  return {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
          (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
}

Vec3 Cam16::toXyz(const ViewingConditions& vc) const {
  const Vec3 adapted = adaptedFromJch(j, chroma, hue * kPi / 180.0, vc);
  Vec3 cones{};
  for (int i = 0; i < 3; ++i) cones[i] = unadaptedResponse(adapted[i]) * 100.0 / vc.fl / vc.rgbD[i];
  return multiply(xyzFromCones(), cones);
}

std::uint32_t Cam16::toArgb(const ViewingConditions& vc) const {
  return argbFromXyz(toXyz(vc));
}

double Cam16::distance(const Cam16& other) const {
  const double dj = jstar - other.jstar;
  const double da = astar - other.astar;
  const double db = bstar - other.bstar;
  return 1.41 * std::pow(std::sqrt(dj * dj + da * da + db * db), 0.63);
}

}  // namespace tk::color
