// Tests of HCT: reading hue, chroma and tone off a colour, and solving for the colour of an HCT triple.
#include "toolkit/theme/color/hct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "toolkit/theme/color/color_utils.h"

namespace tk {
namespace {

double hueDistance(double a, double b) {
  const double d = std::abs(a - b);
  return std::min(d, 360.0 - d);
}

// Reference values were computed once with @material/material-color-utilities 0.4.0.
TEST(Hct, OfKnownColours) {
  struct Case {
    std::uint32_t argb;
    double hue, chroma, tone;
  };
  const Case cases[] = {
      {0xFF842029, 18.169658005945532, 57.2489995037326, 29.66000488971924},
      {0xFFFF0000, 27.408225137158738, 113.35788739379785, 53.23288178584245},
      {0xFF00FF00, 142.13989350764564, 108.41006052028888, 87.73703347354422},
      {0xFF0000FF, 282.78817956187277, 87.23069368032539, 32.302586667249486},
      {0xFF808080, 209.4938255695562, 1.8960216149953222, 53.58501345216902},
      {0xFFFAEBD7, 81.5019590240414, 8.951896211200866, 93.73077088204487},
      {0xFFFFFFFF, 209.49195947383808, 2.8690352036774005, 100.0},
      {0xFF000000, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    const Hct hct = Hct::fromArgb(c.argb);
    EXPECT_NEAR(hct.hue(), c.hue, 1e-8);
    EXPECT_NEAR(hct.chroma(), c.chroma, 1e-8);
    EXPECT_NEAR(hct.tone(), c.tone, 1e-8);
    EXPECT_EQ(hct.argb(), c.argb);
  }
}

TEST(Hct, KeepsAlphaItWasGiven) {
  const Hct translucent = Hct::fromArgb(0x80842029);
  EXPECT_EQ(translucent.argb(), 0x80842029u);
  EXPECT_DOUBLE_EQ(translucent.hue(), Hct::fromArgb(0xFF842029).hue());
}

// Reference values were computed once with @material/material-color-utilities 0.4.0.
TEST(Hct, SolvesTheColourOfATriple) {
  struct Case {
    const char* what;
    double hue, chroma, tone;
    std::uint32_t argb;
  };
  const Case cases[] = {
      {"in gamut", 18.17, 36, 40, 0xFF904A4B},
      {"in gamut, light", 18.17, 36, 90, 0xFFFFDAD9},
      {"in gamut, blue", 282.8, 48, 40, 0xFF5056A9},
      {"in gamut, error red", 25, 84, 40, 0xFFBA1A1A},
      {"chroma beyond the gamut", 120, 200, 50, 0xFF6D7F00},
      {"chroma beyond the gamut, violet", 300, 150, 70, 0xFFB89BFF},
      {"chroma beyond the gamut, bright green", 142.14, 200, 88, 0xFF28FF1D},
      {"chroma beyond the gamut, nearly black", 270, 100, 1, 0xFF000312},
      {"chroma beyond the gamut, nearly white", 60, 120, 99.5, 0xFFFFFDFF},
      {"no chroma", 0, 0, 50, 0xFF777777},
      {"chroma below the grey threshold", 78.3, 0.00005, 60, 0xFF919191},
      // Chroma 0 in CAM16 is not sRGB grey: the faintest chroma already tints.
      {"chroma just above the grey threshold", 240, 0.0002, 30, 0xFF484646},
      {"white", 45, 20, 100, 0xFFFFFFFF},
      {"black", 200, 30, 0, 0xFF000000},
      {"nearly black", 0, 200, 0.00005, 0xFF000000},
      {"negative hue", -30, 40, 50, 0xFF9B649C},
      {"the same hue, positive", 330, 40, 50, 0xFF9B649C},
      {"hue past a turn", 378.17, 36, 40, 0xFF904A4B},
      {"hue two turns", 720, 30, 60, 0xFFBE7F92},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hct::from(c.hue, c.chroma, c.tone).argb(), c.argb)
        << c.what << ": " << c.hue << ", " << c.chroma << ", " << c.tone;
  }
}

TEST(Hct, EveryColourRoundTripsThroughItsTriple) {
  for (int r = 0; r <= 255; r += 5) {
    for (int g = 0; g <= 255; g += 5) {
      for (int b = 0; b <= 255; b += 5) {
        const std::uint32_t argb = color::argbFromRgb(r, g, b);
        const Hct hct = Hct::fromArgb(argb);
        ASSERT_EQ(Hct::from(hct.hue(), hct.chroma(), hct.tone()).argb(), argb)
            << std::hex << argb << std::dec << " = " << hct.hue() << ", " << hct.chroma() << ", "
            << hct.tone();
      }
    }
  }
}

// Checks that the solver keeps tone and hue and reaches the gamut's edge when the chroma is too high.
TEST(Hct, SolvedColoursKeepToneAndHue) {
  for (double hue = 0; hue < 360; hue += 7.5) {
    for (double tone = 5; tone <= 95; tone += 5) {
      const Hct strongest = Hct::from(hue, 250, tone);
      for (double chroma = 0; chroma <= 150; chroma += 10) {
        SCOPED_TRACE(testing::Message() << hue << ", " << chroma << ", " << tone);
        const Hct solved = Hct::from(hue, chroma, tone);
        // Rounding to 8-bit sRGB moves the tone by a fraction of a step.
        EXPECT_NEAR(solved.tone(), tone, 0.25);
        // Away from the grey axis the hue is kept to within a degree or two.
        if (solved.chroma() > 20) {
          EXPECT_LT(hueDistance(solved.hue(), hue), 2.0);
        }
        // Never more colourful than asked, beyond the tint that even sRGB greys carry.
        EXPECT_LT(solved.chroma(), chroma + 3.0);
        // Nothing of this hue and tone is much more colourful than what the edge search finds.
        EXPECT_LT(solved.chroma(), strongest.chroma() + 1.0);
      }
    }
  }
}

}  // namespace
}  // namespace tk
