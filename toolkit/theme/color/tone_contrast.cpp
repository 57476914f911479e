// Contrast between tones: the WCAG ratio of two L* values and the tones that reach a given ratio.
#include "toolkit/theme/color/tone_contrast.h"

#include <algorithm>
#include <cmath>

#include "toolkit/theme/color/color_utils.h"

namespace tk::color {
namespace {

// WCAG's ratio with luminance on a 0..100 scale, hence 5 for its 0.05 flare term.
double ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2);
  const double darker = std::min(y1, y2);
  return (lighter + 5.0) / (darker + 5.0);
}

// The answer is moved this far past the exact tone: colours are rounded to 8-bit sRGB afterwards,
// which could otherwise land just short of the ratio.
constexpr double kToneMargin = 0.4;
// How far short of the ratio the unclamped luminance may fall before the tone counts as unreachable.
constexpr double kRatioSlack = 0.04;

}  // namespace

double ratioOfTones(double toneA, double toneB) {
  return ratioOfYs(yFromLstar(std::clamp(toneA, 0.0, 100.0)), yFromLstar(std::clamp(toneB, 0.0, 100.0)));
}

double lighterTone(double tone, double ratio) {
  if (tone < 0 || tone > 100) return -1;
  const double darkY = yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double reached = ratioOfYs(lightY, darkY);
  if (reached < ratio && std::abs(reached - ratio) > kRatioSlack) return -1;
  const double answer = lstarFromY(lightY) + kToneMargin;
  return answer < 0 || answer > 100 ? -1 : answer;
}

double darkerTone(double tone, double ratio) {
  if (tone < 0 || tone > 100) return -1;
  const double lightY = yFromLstar(tone);
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double reached = ratioOfYs(lightY, darkY);
  if (reached < ratio && std::abs(reached - ratio) > kRatioSlack) return -1;
  const double answer = lstarFromY(darkY) - kToneMargin;
  return answer < 0 || answer > 100 ? -1 : answer;
}

double lighterToneOrWhite(double tone, double ratio) {
  const double lighter = lighterTone(tone, ratio);
  return lighter < 0 ? 100.0 : lighter;
}

double darkerToneOrBlack(double tone, double ratio) {
  const double darker = darkerTone(tone, ratio);
  return darker < 0 ? 0.0 : darker;
}

bool tonePrefersLightForeground(double tone) {
  return std::round(tone) < 60.0;
}

double foregroundTone(double backgroundTone, double ratio) {
  const double lighter = lighterToneOrWhite(backgroundTone, ratio);
  const double darker = darkerToneOrBlack(backgroundTone, ratio);
  const double lighterRatio = ratioOfTones(lighter, backgroundTone);
  const double darkerRatio = ratioOfTones(darker, backgroundTone);
  if (tonePrefersLightForeground(backgroundTone)) {
    // When neither side reaches the ratio and they are about as good, stay with the preferred side.
    const bool aboutEqual =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || aboutEqual ? lighter : darker;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

}  // namespace tk::color
