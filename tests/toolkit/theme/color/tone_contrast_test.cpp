// Tests of contrast between tones and of the search for tones that reach a ratio.
#include "toolkit/theme/color/tone_contrast.h"

#include <gtest/gtest.h>

namespace tk::color {
namespace {

TEST(ToneContrast, RatioOfTonesIsSymmetricAndClamped) {
  EXPECT_DOUBLE_EQ(ratioOfTones(0, 100), 21.0);
  EXPECT_DOUBLE_EQ(ratioOfTones(100, 0), 21.0);
  EXPECT_DOUBLE_EQ(ratioOfTones(-20, 130), 21.0);
  EXPECT_DOUBLE_EQ(ratioOfTones(42, 42), 1.0);
  EXPECT_DOUBLE_EQ(ratioOfTones(30, 80), ratioOfTones(80, 30));
}

// Checks that a found tone reaches the ratio with the safety margin, and that "none" really means none.
TEST(ToneContrast, LighterAndDarkerTonesReachTheRatio) {
  constexpr double kMargin = 0.4;
  for (double tone = 0; tone <= 100; tone += 5) {
    for (double ratio : {1.0, 1.5, 3.0, 4.5, 7.0, 11.0, 21.0}) {
      SCOPED_TRACE(testing::Message() << "tone " << tone << ", ratio " << ratio);
      const double lighter = lighterTone(tone, ratio);
      if (lighter < 0) {
        EXPECT_TRUE(tone > 100 - kMargin || ratioOfTones(100 - kMargin, tone) < ratio);
        EXPECT_EQ(lighterToneOrWhite(tone, ratio), 100.0);
      } else {
        EXPECT_GE(lighter, tone);
        EXPECT_GE(ratioOfTones(lighter, tone), ratio);
        EXPECT_NEAR(ratioOfTones(lighter - kMargin, tone), ratio, 1e-6);
        EXPECT_EQ(lighterToneOrWhite(tone, ratio), lighter);
      }
      const double darker = darkerTone(tone, ratio);
      if (darker < 0) {
        EXPECT_TRUE(tone < kMargin || ratioOfTones(kMargin, tone) < ratio);
        EXPECT_EQ(darkerToneOrBlack(tone, ratio), 0.0);
      } else {
        EXPECT_LE(darker, tone);
        EXPECT_GE(ratioOfTones(darker, tone), ratio);
        EXPECT_NEAR(ratioOfTones(darker + kMargin, tone), ratio, 1e-6);
        EXPECT_EQ(darkerToneOrBlack(tone, ratio), darker);
      }
    }
  }
}

TEST(ToneContrast, OutOfRangeTonesFindNothing) {
  EXPECT_EQ(lighterTone(-1, 3), -1);
  EXPECT_EQ(lighterTone(101, 3), -1);
  EXPECT_EQ(darkerTone(-1, 3), -1);
  EXPECT_EQ(darkerTone(101, 3), -1);
}

TEST(ToneContrast, LightForegroundPreferredBelowTone60) {
  struct Case {
    double tone;
    bool light;
  };
  const Case cases[] = {{0, true}, {49, true}, {59.4, true}, {59.5, false}, {60, false}, {100, false}};
  for (const Case& c : cases) EXPECT_EQ(tonePrefersLightForeground(c.tone), c.light) << "tone " << c.tone;
}

TEST(ToneContrast, ForegroundToneSide) {
  struct Case {
    const char* what;
    double background;
    double ratio;
    bool lighter;
  };
  const Case cases[] = {
      {"dark text on a light background", 90, 4.5, false},
      {"light text on a dark background", 10, 4.5, true},
      {"light preferred and reachable", 55, 3.0, true},
      {"dark preferred and reachable from T60", 60, 3.0, false},
      // White on T50 gives only 4.48; black reaches 4.5, so the preference yields.
      {"light preferred but only dark reaches", 50, 4.5, false},
      // Neither reaches 5 and both give about 4.6: stay with the preferred light side.
      {"neither reaches, about equal", 49.6, 5.0, true},
      // Neither reaches 6; black gives 4.7, white 4.5: the better one wins.
      {"neither reaches, dark clearly better", 50, 6.0, false},
  };
  for (const Case& c : cases) {
    const double tone = foregroundTone(c.background, c.ratio);
    EXPECT_EQ(tone > c.background, c.lighter) << c.what << ": got tone " << tone;
    if (ratioOfTones(c.lighter ? 100 : 0, c.background) >= c.ratio) {
      EXPECT_GE(ratioOfTones(tone, c.background), c.ratio) << c.what;
    }
  }
}

}  // namespace
}  // namespace tk::color
