// Tests of the sRGB, XYZ and L* conversions and of the WCAG contrast ratio.
#include "toolkit/theme/color/color_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tk::color {
namespace {

TEST(ColorUtils, EveryChannelSurvivesLinearizingAndBack) {
  double previous = -1;
  for (int channel = 0; channel <= 255; ++channel) {
    const double linear = linearized(channel);
    EXPECT_GT(linear, previous) << "channel " << channel;
    EXPECT_EQ(delinearized(linear), channel) << "channel " << channel;
    previous = linear;
  }
  EXPECT_DOUBLE_EQ(linearized(0), 0.0);
  EXPECT_DOUBLE_EQ(linearized(255), 100.0);
}

// Checks that light outside 0..100 (from colours past the gamut's edge) and NaN still give a channel.
TEST(ColorUtils, DelinearizedClampsToTheChannelRange) {
  struct Case {
    double linear;
    int channel;
  };
  const Case cases[] = {{-5.0, 0},    {-1e-9, 0},   {100.0, 255},
                        {100.4, 255}, {250.0, 255}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(delinearized(c.linear), c.channel) << "linear " << c.linear;
}

TEST(ColorUtils, LstarAndYAreInverseOnBothPiecesOfTheCurve) {
  // Below L* 8 the curve is linear; both pieces must meet there and invert each other.
  for (double lstar = 0; lstar <= 100.0; lstar += 0.25) {
    EXPECT_NEAR(lstarFromY(yFromLstar(lstar)), lstar, 1e-9) << "L* " << lstar;
  }
  EXPECT_NEAR(yFromLstar(8.0), 800.0 * 27.0 / 24389.0, 1e-12);
  EXPECT_NEAR(yFromLstar(8.0 - 1e-9), yFromLstar(8.0 + 1e-9), 1e-9);
  EXPECT_NEAR(yFromLstar(50.0), 18.418651851244416, 1e-12);
  EXPECT_DOUBLE_EQ(yFromLstar(100.0), 100.0);
}

TEST(ColorUtils, GreyOfATone) {
  for (double lstar : {0.0, 0.4, 8.0, 25.0, 50.0, 75.0, 99.7, 100.0}) {
    const std::uint32_t grey = argbFromLstar(lstar);
    EXPECT_EQ(redOf(grey), greenOf(grey)) << "L* " << lstar;
    EXPECT_EQ(greenOf(grey), blueOf(grey)) << "L* " << lstar;
    // One 8-bit step is at most about 0.9 L* (near black), so the nearest grey is within half that.
    EXPECT_NEAR(lstarFromArgb(grey), lstar, 0.45) << "L* " << lstar;
  }
  EXPECT_EQ(argbFromLstar(0.0), 0xFF000000u);
  EXPECT_EQ(argbFromLstar(100.0), 0xFFFFFFFFu);
}

TEST(ColorUtils, XyzRoundTripsThroughArgb) {
  for (int r = 0; r <= 255; r += 15) {
    for (int g = 0; g <= 255; g += 15) {
      for (int b = 0; b <= 255; b += 15) {
        const std::uint32_t argb = argbFromRgb(r, g, b);
        EXPECT_EQ(argbFromXyz(xyzFromArgb(argb)), argb);
      }
    }
  }
  const Vec3 white = xyzFromArgb(0xFFFFFFFF);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], whitePointD65()[i], 0.01) << "axis " << i;
}

TEST(ColorUtils, ChannelsOfArgb) {
  EXPECT_EQ(argbFromRgb(0x84, 0x20, 0x29), 0xFF842029u);
  // Out-of-range channels must not spill into their neighbours.
  EXPECT_EQ(argbFromRgb(0x1FF, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(redOf(0x80123456), 0x12);
  EXPECT_EQ(greenOf(0x80123456), 0x34);
  EXPECT_EQ(blueOf(0x80123456), 0x56);
}

// Checks the ratio against values the WCAG community publishes for these pairs, to their two decimals.
TEST(WcagContrast, KnownPairs) {
  struct Case {
    std::uint32_t a;
    std::uint32_t b;
    double ratio;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0xFF000000, 21.0},
      {0xFF000000, 0xFFFFFFFF, 21.0},
      {0xFF777777, 0xFF777777, 1.0},
      // The lightest grey that passes 4.5:1 on white, and the next one that does not.
      {0xFF767676, 0xFFFFFFFF, 4.54},
      {0xFF777777, 0xFFFFFFFF, 4.48},
      {0xFFFF0000, 0xFFFFFFFF, 4.00},
      {0xFF0000FF, 0xFFFFFFFF, 8.59},
      {0xFF00FF00, 0xFF000000, 15.30},
      // Alpha plays no part.
      {0x00FFFFFF, 0x80000000, 21.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.005) << std::hex << c.a << " on " << c.b;
  }
  EXPECT_GE(contrastRatio(0xFF767676, 0xFFFFFFFF), 4.5);
  EXPECT_LT(contrastRatio(0xFF777777, 0xFFFFFFFF), 4.5);
}

TEST(WcagContrast, RelativeLuminanceSpansZeroToOne) {
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFF000000), 0.0);
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFFFFFFFF), 1.0);
  // Each primary weighs in with its own coefficient.
  EXPECT_NEAR(relativeLuminance(0xFFFF0000), 0.2126, 1e-12);
  EXPECT_NEAR(relativeLuminance(0xFF00FF00), 0.7152, 1e-12);
  EXPECT_NEAR(relativeLuminance(0xFF0000FF), 0.0722, 1e-12);
  // On the linear piece of the curve, below the knee: 10/255 / 12.92.
  EXPECT_NEAR(relativeLuminance(0xFF0A0A0A), 10.0 / 255.0 / 12.92, 1e-12);
}

}  // namespace
}  // namespace tk::color
