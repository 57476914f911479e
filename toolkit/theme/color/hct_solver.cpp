// Finds the sRGB colour with a given HCT hue, chroma and tone, or the closest in-gamut chroma.
//
// Two stages. First Newton's method on CAM16 lightness J: for a guessed J the inverse CAM16 model
// gives a linear RGB; its luminance Y must equal the tone's Y. That converges in a few steps when the
// requested colour exists. When it does not (the chroma is beyond the gamut's edge), the answer lies
// on the surface of the RGB cube within the plane of constant Y: walk that polygon's edges to the two
// vertices that bracket the hue, then bisect along the cube's faces down to 8-bit resolution.
#include "toolkit/theme/color/hct_solver.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "toolkit/theme/color/cam16.h"
#include "toolkit/theme/color/color_utils.h"
#include "toolkit/theme/color/viewing_conditions.h"

namespace tk::color {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr Vec3 kLuminanceWeights{0.2126, 0.7152, 0.0722};

// Linear RGB (0..100) to the cone signals, already multiplied by F_L * D / 100 so that
// adaptedResponse() applies directly; and its inverse.
struct SolverMatrices {
  Mat3 scaledFromLinear;
  Mat3 linearFromScaled;
};

const SolverMatrices& matrices() {
  static const SolverMatrices m = [] {
    const ViewingConditions& vc = ViewingConditions::standard();
    Vec3 gains{};
    for (int i = 0; i < 3; ++i) gains[i] = vc.fl * vc.rgbD[i] / 100.0;
    const Mat3 scaled = scaleRows(gains, multiply(conesFromXyz(), linearRgbToXyz()));
    return SolverMatrices{scaled, inverse(scaled)};
  }();
  return m;
}

// Linear light (0..100) of the boundaries between 8-bit channel values: plane i lies where the
// channel is exactly i + 0.5, so crossing it changes the rounded channel.
const std::array<double, 255>& channelBoundaries() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> out{};
    for (int i = 0; i < 255; ++i) {
      const double encoded = (i + 0.5) / 255.0;
      out[i] =
          encoded <= 0.04045 ? encoded / 12.92 * 100.0 : std::pow((encoded + 0.055) / 1.055, 2.4) * 100.0;
    }
    return out;
  }();
  return planes;
}

double luminance(const Vec3& linear) {
  return kLuminanceWeights[0] * linear[0] + kLuminanceWeights[1] * linear[1] +
         kLuminanceWeights[2] * linear[2];
}

// Folds radians into [0, 2*pi).
double sanitizeRadians(double angle) {
  return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// True when turning counter-clockwise from angle a reaches b before c.
bool inCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const Vec3& linear) {
  const Vec3 scaled = multiply(matrices().scaledFromLinear, linear);
  const double r = adaptedResponse(scaled[0]);
  const double g = adaptedResponse(scaled[1]);
  const double b = adaptedResponse(scaled[2]);
  const double redGreen = (11.0 * r - 12.0 * g + b) / 11.0;
  const double yellowBlue = (r + g - 2.0 * b) / 9.0;
  return std::atan2(yellowBlue, redGreen);
}

bool inCube(double channel) {
  return channel >= 0.0 && channel <= 100.0;
}

// The n-th of the 12 cube edges intersected with the plane of luminance `y`, or nullopt when that
// edge does not reach the plane. Edges are grouped by the channel that varies along them.
std::optional<Vec3> edgeCrossing(double y, int n) {
  const double first = n % 4 <= 1 ? 0.0 : 100.0;
  const double second = n % 2 == 0 ? 0.0 : 100.0;
  Vec3 point{};
  int free = 0;
  if (n < 4) {
    point = {0.0, first, second};
    free = 0;
  } else if (n < 8) {
    point = {second, 0.0, first};
    free = 1;
  } else {
    point = {first, second, 0.0};
    free = 2;
  }
  double rest = y;
  for (int i = 0; i < 3; ++i) {
    if (i != free) rest -= point[i] * kLuminanceWeights[i];
  }
  point[free] = rest / kLuminanceWeights[free];
  if (!inCube(point[free])) return std::nullopt;
  return point;
}

struct Segment {
  Vec3 left;
  Vec3 right;
};

// The two vertices of the constant-luminance polygon whose hues bracket `targetHue`.
Segment bracketingVertices(double y, double targetHue) {
  Segment segment{};
  double leftHue = 0;
  double rightHue = 0;
  bool found = false;
  bool narrowed = false;
  for (int n = 0; n < 12; ++n) {
    const std::optional<Vec3> vertex = edgeCrossing(y, n);
    if (!vertex) continue;
    const double hue = hueOf(*vertex);
    if (!found) {
      segment = {*vertex, *vertex};
      leftHue = rightHue = hue;
      found = true;
      continue;
    }
    // Until the bracket is first split any vertex may narrow it; later only one lying inside it.
    if (!narrowed || inCyclicOrder(leftHue, hue, rightHue)) {
      narrowed = true;
      if (inCyclicOrder(leftHue, targetHue, hue)) {
        segment.right = *vertex;
        rightHue = hue;
      } else {
        segment.left = *vertex;
        leftHue = hue;
      }
    }
  }
  return segment;
}

Vec3 pointBetween(const Vec3& from, const Vec3& to, double amount) {
  return {from[0] + (to[0] - from[0]) * amount, from[1] + (to[1] - from[1]) * amount,
          from[2] + (to[2] - from[2]) * amount};
}

// The point on from..to whose `axis` channel equals `value`.
Vec3 pointWithChannel(const Vec3& from, double value, const Vec3& to, int axis) {
  return pointBetween(from, to, (value - from[axis]) / (to[axis] - from[axis]));
}

// Bisects the bracketing segment along each varying channel, stepping over 8-bit boundaries, until
// the hue is pinned between neighbouring channel values; returns the midpoint left.
Vec3 closestOnGamutEdge(double y, double targetHue) {
  Segment segment = bracketingVertices(y, targetHue);
  Vec3& left = segment.left;
  Vec3& right = segment.right;
  double leftHue = hueOf(left);
  const auto& planes = channelBoundaries();
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    const double leftChannel = delinearizedExact(left[axis]);
    const double rightChannel = delinearizedExact(right[axis]);
    int leftPlane = 0;
    int rightPlane = 0;
    if (left[axis] < right[axis]) {
      leftPlane = static_cast<int>(std::floor(leftChannel - 0.5));
      rightPlane = static_cast<int>(std::ceil(rightChannel - 0.5));
    } else {
      leftPlane = static_cast<int>(std::ceil(leftChannel - 0.5));
      rightPlane = static_cast<int>(std::floor(rightChannel - 0.5));
    }
    // Eight halvings cover 256 channel values.
    for (int step = 0; step < 8 && std::abs(rightPlane - leftPlane) > 1; ++step) {
      const int midPlane = static_cast<int>(std::floor((leftPlane + rightPlane) / 2.0));
      const Vec3 mid = pointWithChannel(left, planes[midPlane], right, axis);
      const double midHue = hueOf(mid);
      if (inCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightPlane = midPlane;
      } else {
        left = mid;
        leftHue = midHue;
        leftPlane = midPlane;
      }
    }
  }
  return pointBetween(left, right, 0.5);
}

// Newton's method on J; nullopt when the colour is outside the gamut (or the method strays there).
std::optional<std::uint32_t> solveByLightness(double hueRadians, double chroma, double y) {
  // J grows roughly with the square root of Y; 11 * sqrt(Y) is a close first guess.
  double j = std::sqrt(y) * 11.0;
  for (int round = 0; round < 5; ++round) {
    const Vec3 adapted = adaptedFromJch(j, chroma, hueRadians, ViewingConditions::standard());
    const Vec3 scaled{unadaptedResponse(adapted[0]), unadaptedResponse(adapted[1]),
                      unadaptedResponse(adapted[2])};
    const Vec3 linear = multiply(matrices().linearFromScaled, scaled);
    if (linear[0] < 0 || linear[1] < 0 || linear[2] < 0) return std::nullopt;
    const double fnj = luminance(linear);
    if (fnj <= 0) return std::nullopt;
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      // A little overshoot is rounding; more means the colour is brighter than the gamut allows.
      if (linear[0] > 100.01 || linear[1] > 100.01 || linear[2] > 100.01) return std::nullopt;
      return argbFromLinearRgb(linear);
    }
    // Y is close to proportional to J squared near the answer, so step along that curve.
    j -= (fnj - y) * j / (2.0 * fnj);
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t solveHct(double hueDegrees, double chroma, double tone) {
  // Greys, black and white have no hue to speak of: the tone alone decides.
  if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
  const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * kPi;
  const double y = yFromLstar(tone);
  if (const std::optional<std::uint32_t> exact = solveByLightness(hueRadians, chroma, y)) return *exact;
  return argbFromLinearRgb(closestOnGamutEdge(y, hueRadians));
}

}  // namespace tk::color
