// Three-component vectors and 3x3 matrices for the colour-space conversions.
#pragma once

#include <array>
#include <cmath>

namespace tk::color {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

inline Vec3 multiply(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

inline Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row][col] = a[row][0] * b[0][col] + a[row][1] * b[1][col] + a[row][2] * b[2][col];
    }
  }
  return out;
}

// Scales row i of `m` by `factors[i]`, i.e. diag(factors) * m.
inline Mat3 scaleRows(const Vec3& factors, const Mat3& m) {
  Mat3 out = m;
  for (int row = 0; row < 3; ++row) {
    for (double& cell : out[row]) cell *= factors[row];
  }
  return out;
}

// The colour matrices are all well conditioned, so the adjugate formula is precise enough.
inline Mat3 inverse(const Mat3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  const double k = 1.0 / det;
  return {
      Vec3{c00 * k, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k},
      Vec3{c01 * k, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k},
      Vec3{c02 * k, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k,
           (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k}};
}

// Degrees folded into [0, 360).
inline double sanitizeDegrees(double degrees) {
  double folded = std::fmod(degrees, 360.0);
  if (folded < 0) folded += 360.0;
  // A tiny negative angle plus 360 rounds up to exactly 360.
  return folded >= 360.0 ? 0.0 : folded;
}

}  // namespace tk::color
