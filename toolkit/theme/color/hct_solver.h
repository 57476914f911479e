// Finds the sRGB colour with a given HCT hue, chroma and tone, or the closest in-gamut chroma.
#pragma once

#include <cstdint>

namespace tk::color {

// The colour of hue `hueDegrees` and tone `tone` (L*) whose chroma is `chroma`, or, when the gamut
// has no such colour, the most chromatic one of that hue and tone. Standard viewing conditions.
std::uint32_t solveHct(double hueDegrees, double chroma, double tone);

}  // namespace tk::color
