// Tests of the CAM16 appearance model and its viewing conditions.
#include "toolkit/theme/color/cam16.h"

#include <gtest/gtest.h>

#include "toolkit/theme/color/color_utils.h"

namespace tk::color {
namespace {

// Reference values below were computed once with @material/material-color-utilities 0.4.0.

TEST(ViewingConditions, StandardMatchesTheReference) {
  // These factors feed every conversion that uses the standard conditions, so checking them apart
  // tells a wrong environment from a wrong colour formula. The white response aw is near 30 and
  // gets a looser bound than the factors around 1.
  const ViewingConditions& vc = ViewingConditions::standard();
  EXPECT_NEAR(vc.n, 0.18418651851244416, 1e-12);
  EXPECT_NEAR(vc.aw, 29.98099719444734, 1e-10);
  EXPECT_NEAR(vc.nbb, 1.0169191804458757, 1e-12);
  EXPECT_NEAR(vc.ncb, 1.0169191804458757, 1e-12);
  EXPECT_NEAR(vc.c, 0.69, 1e-12);
  EXPECT_NEAR(vc.nc, 1.0, 1e-12);
  EXPECT_NEAR(vc.rgbD[0], 1.02117770275752, 1e-12);
  EXPECT_NEAR(vc.rgbD[1], 0.9863077294280124, 1e-12);
  EXPECT_NEAR(vc.rgbD[2], 0.9339605082802299, 1e-12);
  EXPECT_NEAR(vc.fl, 0.3884814537800353, 1e-12);
  EXPECT_NEAR(vc.flRoot, 0.7894826179304937, 1e-12);
  EXPECT_NEAR(vc.z, 1.909169568483652, 1e-12);
}

// Checks that a dark surround and a discounted illuminant take their own branches.
TEST(ViewingConditions, SurroundAndDiscountingChangeTheFactors) {
  // Only the surround and the discounting flag vary between these calls and the standard setting.
  // Surround 0 takes nc from 1.0 to 0.8 and c from 0.69 to 0.525.
  const ViewingConditions dark = ViewingConditions::make(whitePointD65(), 11.72, 50.0, 0.0, false);
  EXPECT_NEAR(dark.nc, 0.8, 1e-12);
  EXPECT_NEAR(dark.c, 0.525, 1e-12);
  const ViewingConditions discounted = ViewingConditions::make(whitePointD65(), 11.72, 50.0, 2.0, true);
  // Full adaptation: every channel's gain brings the white's cone response to exactly 100.
  const Vec3 whiteCones = multiply(conesFromXyz(), whitePointD65());
  // In CAM16 the gain is d * 100 / cone + 1 - d for a degree of adaptation d. For a cone response
  // of 80, d = 1 gives 1.25 and a product of 100, while d = 0.9 gives 1.225 and only 98.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(discounted.rgbD[i] * whiteCones[i], 100.0, 1e-9) << "channel " << i;
  // A surround brighter than average under very bright light cannot adapt more than fully either.
  const ViewingConditions bright = ViewingConditions::make(whitePointD65(), 1e6, 50.0, 3.0, false);
  // Without an upper limit on d, a value of 1.1 would turn a cone response of 80 into 102 instead
  // of 100.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bright.rgbD[i] * whiteCones[i], 100.0, 1e-9) << "channel " << i;
}

TEST(Cam16, AppearanceOfKnownColours) {
  struct Case {
    std::uint32_t argb;
    double hue, chroma, j, q, m, s, jstar, astar, bstar;
  };
  // Rows are filled by position, in the order of the fields above. Black is the degenerate row:
  // all its attributes are 0, and a NaN from dividing by its lightness would fail, as EXPECT_NEAR
  // rejects NaN. White keeps a chroma of about 2.87 because the standard conditions do not adapt
  // fully.
  const Case cases[] = {
      {0xFF842029, 18.169658005945532, 57.2489995037326, 23.1945095319807, 74.90006407808946,
       45.19709000210835, 77.68088098371646, 33.92289226793963, 29.51588842871114, 9.687013048114107},
      {0xFFFF0000, 27.408225137158738, 113.35788739379785, 46.44518545516606, 105.98879221242309,
       89.49408170272564, 91.88977464655972, 59.58481937159742, 43.2976553751442, 22.451259095892652},
      {0xFF00FF00, 142.13989350764564, 108.41006052028888, 79.3315766319797, 138.52004861439133,
       85.58785838956092, 78.6049257986106, 86.71115294914091, -37.4768937687235, 29.13308052708127},
      {0xFF0000FF, 282.78817956187277, 87.23069368032539, 25.46562935643031, 78.48141043950815,
       68.86711641063626, 93.67475149011945, 36.74196845281605, 9.164285026599185, -40.37530493141743},
      {0xFFFFFFFF, 209.49195947383808, 2.8690352036774005, 100.00000009898524, 155.52119790283265,
       2.265053423533981, 12.068253619780423, 100.00000005822663, -1.9223373677674684, -1.0872500601928017},
      {0xFF000000, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0xFFFAEBD7, 81.5019590240414, 8.951896211200866, 91.5293606184154, 148.78865120412084,
       7.0673664562609275, 21.79434904571712, 94.83719701312684, 0.9683112388608579, 6.480637535576741},
      {0xFF010203, 240.4590181082406, 4.512373495556246, 1.6314812941055195, 19.86463739267044,
       3.562440440351918, 42.34805662882923, 2.742201249674763, -1.6887560161229505, -2.9798909595930145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    const Cam16 cam = Cam16::fromArgb(c.argb);
    // Hue is compared as a plain number, not around the circle, so black must give 0 and not 360.
    EXPECT_NEAR(cam.hue, c.hue, 1e-8);
    EXPECT_NEAR(cam.chroma, c.chroma, 1e-8);
    EXPECT_NEAR(cam.j, c.j, 1e-8);
    EXPECT_NEAR(cam.q, c.q, 1e-8);
    EXPECT_NEAR(cam.m, c.m, 1e-8);
    EXPECT_NEAR(cam.s, c.s, 1e-8);
    EXPECT_NEAR(cam.jstar, c.jstar, 1e-8);
    EXPECT_NEAR(cam.astar, c.astar, 1e-8);
    EXPECT_NEAR(cam.bstar, c.bstar, 1e-8);
  }
}

TEST(Cam16, FromJchFillsEveryAttribute) {
  // The hue goes in as 480 and must come out as 120. The rest follows from the three inputs: m is
  // 40 * flRoot = 40 * 0.78948 = 31.579, and jstar is 1.7 * 50 / (1 + 0.007 * 50) = 62.963. At 120
  // degrees astar is negative and bstar positive.
  const Cam16 cam = Cam16::fromJch(50, 40, 120 + 360);
  EXPECT_NEAR(cam.hue, 120, 1e-12);
  EXPECT_NEAR(cam.q, 109.97009360092099, 1e-8);
  EXPECT_NEAR(cam.m, 31.57930471721975, 1e-8);
  EXPECT_NEAR(cam.s, 53.58756022399439, 1e-8);
  EXPECT_NEAR(cam.jstar, 62.96296296296297, 1e-8);
  EXPECT_NEAR(cam.astar, -11.89318043340645, 1e-8);
  EXPECT_NEAR(cam.bstar, 20.599592774244023, 1e-8);
  EXPECT_EQ(cam.toArgb(), 0xFF8B9946u);
}

// Checks the inverse model against the forward one over a lattice of the whole sRGB cube.
TEST(Cam16, EveryColourRoundTrips) {
  // Steps of 5 hit both 0 and 255, giving 52 values a channel and 140,608 colours. ASSERT stops at
  // the first mismatch instead of flooding the log.
  for (int r = 0; r <= 255; r += 5) {
    for (int g = 0; g <= 255; g += 5) {
      for (int b = 0; b <= 255; b += 5) {
        const std::uint32_t argb = argbFromRgb(r, g, b);
        const Cam16 cam = Cam16::fromArgb(argb);
        ASSERT_EQ(cam.toArgb(), argb);
        // Rebuilding from lightness, chroma and hue alone must give the same colour, so these
        // three carry all that the inverse needs. Equality can be exact because the result is
        // rounded to 8 bits a channel.
        ASSERT_EQ(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), argb);
      }
    }
  }
}

TEST(Cam16, DistanceIsZeroForTheSameColourAndSymmetric) {
  const Cam16 red = Cam16::fromArgb(0xFFFF0000);
  const Cam16 blue = Cam16::fromArgb(0xFF0000FF);
  const Cam16 darkRed = Cam16::fromArgb(0xFFEE0000);
  EXPECT_DOUBLE_EQ(red.distance(red), 0.0);
  EXPECT_DOUBLE_EQ(red.distance(blue), blue.distance(red));
  // Guards the ordering as well: a slightly darker red must lie nearer to red than blue does.
  EXPECT_LT(red.distance(darkRed), red.distance(blue));
}

}  // namespace
}  // namespace tk::color
