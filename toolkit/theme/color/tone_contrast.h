// Contrast between tones: the WCAG ratio of two L* values and the tones that reach a given ratio.
#pragma once

namespace tk::color {

// WCAG contrast ratio (1..21) of two tones; tones are clamped to 0..100.
double ratioOfTones(double toneA, double toneB);
// A tone at least `ratio` above `tone` (just past the exact one), or -1 when none reaches it.
double lighterTone(double tone, double ratio);
// A tone at least `ratio` below `tone` (just past the exact one), or -1 when none reaches it.
double darkerTone(double tone, double ratio);
// lighterTone(), or 100 (the best there is) when the ratio cannot be reached.
double lighterToneOrWhite(double tone, double ratio);
// darkerTone(), or 0 (the best there is) when the ratio cannot be reached.
double darkerToneOrBlack(double tone, double ratio);

// Whether text on `tone` reads better light than dark; people prefer light text up to about T60.
bool tonePrefersLightForeground(double tone);
// A foreground tone for `backgroundTone` reaching `ratio` as closely as possible, on the preferred
// side when both sides reach it.
double foregroundTone(double backgroundTone, double ratio);

}  // namespace tk::color
