// Tests of resolving role tones: contrast with a background, the T50-59 band and tone pairs.
#include "toolkit/theme/color/role_tones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/theme/color/tone_contrast.h"

namespace tk::color {
namespace {

RoleRule surfaceAt(double tone) {
  return RoleRule{tone, true, kNoRole, 1.0, std::nullopt};
}
RoleRule textAt(double tone, int background, double contrast, bool isBackground = false) {
  return RoleRule{tone, isBackground, background, contrast, std::nullopt};
}
RoleRule pairedAt(double tone, int background, TonePair pair) {
  return RoleRule{tone, true, background, 1.0, pair};
}

struct Case {
  std::string what;
  std::vector<RoleRule> rules;
  std::vector<double> tones;
};

void expectTones(const Case& c) {
  const std::vector<double> tones = resolveRoleTones(c.rules);
  ASSERT_EQ(tones.size(), c.tones.size()) << c.what;
  for (std::size_t i = 0; i < tones.size(); ++i)
    EXPECT_NEAR(tones[i], c.tones[i], 1e-9) << c.what << ", role " << i;
}

TEST(RoleTones, KeepsTonesThatNeedNoHelp) {
  const Case cases[] = {
      {"no background", {surfaceAt(42)}, {42}},
      {"text already legible", {surfaceAt(98), textAt(10, 0, 7.0)}, {98, 10}},
      {"a foreground in the T50-59 band is fine", {surfaceAt(98), textAt(55, 0, 1.0)}, {98, 55}},
      {"background declared after its text", {textAt(20, 1, 4.5), surfaceAt(95)}, {20, 95}},
  };
  for (const Case& c : cases) expectTones(c);
}

TEST(RoleTones, MovesTextUntilItReachesItsContrast) {
  struct Move {
    double background;
    double tone;
    double contrast;
  };
  const Move moves[] = {{90, 70, 4.5}, {90, 60, 7.0}, {15, 40, 4.5}, {20, 45, 3.0}};
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.tone << " on " << m.background << " needs " << m.contrast);
    const std::vector<RoleRule> rules{surfaceAt(m.background), textAt(m.tone, 0, m.contrast)};
    const double tone = resolveRoleTones(rules)[1];
    EXPECT_GE(ratioOfTones(tone, m.background), m.contrast);
    // Moved just far enough: half a tone back would fall short.
    const double back = tone > m.background ? tone - 0.5 : tone + 0.5;
    EXPECT_LT(ratioOfTones(back, m.background), m.contrast);
  }
}

TEST(RoleTones, BackgroundsLeaveTheAwkwardBand) {
  const Case cases[] = {
      // T49 still reaches the contrast with the page, so step down to it.
      {"down to T49", {surfaceAt(98), textAt(58, 0, 1.0, true)}, {98, 49}},
      // On a T40 page T49 gives only 1.40, short of 1.5: go up to T60 instead.
      {"up to T60", {surfaceAt(40), textAt(55, 0, 1.5, true)}, {40, 60}},
      {"T60 itself is outside the band", {surfaceAt(98), textAt(60, 0, 1.0, true)}, {98, 60}},
      {"T49.9 is outside the band", {surfaceAt(98), textAt(49.9, 0, 1.0, true)}, {98, 49.9}},
  };
  for (const Case& c : cases) expectTones(c);
}

TEST(RoleTones, PairsKeepTheirDistance) {
  const TonePair nearer{1, 2, 10, TonePolarity::nearer, false};
  const TonePair together{1, 2, 10, TonePolarity::nearer, true};
  // Role 1 is the container, role 2 the accent, both on the T98 page.
  auto pair = [](double container, double accent, TonePair p) {
    return std::vector<RoleRule>{surfaceAt(98), pairedAt(container, 0, p), pairedAt(accent, 0, p)};
  };
  const Case cases[] = {
      {"far enough apart already", pair(90, 40, nearer), {98, 90, 40}},
      {"accent pushed darker", pair(90, 85, nearer), {98, 90, 80}},
      {"accent lighter than its container is pushed below it", pair(70, 80, nearer), {98, 70, 60}},
      {"accent stuck at black, container lifted", pair(5, 2, nearer), {98, 10, 0}},
      {"container in the band drops to T49, accent below it", pair(55, 44, nearer), {98, 49, 39}},
      {"container in the band, accent already far below", pair(55, 20, nearer), {98, 49, 20}},
      {"accent in the band drops to T49 alone", pair(90, 52, nearer), {98, 90, 49}},
      {"accent in the band takes its container along", pair(75, 55, together), {98, 49, 39}},
      // Polarity names role A relative to role B: A farther = B nearer; in light schemes lighter = nearer.
      {"farther polarity", pair(90, 85, TonePair{2, 1, 10, TonePolarity::farther, false}), {98, 90, 80}},
      {"lighter polarity", pair(90, 85, TonePair{1, 2, 10, TonePolarity::lighter, false}), {98, 90, 80}},
      {"darker polarity", pair(90, 85, TonePair{2, 1, 10, TonePolarity::darker, false}), {98, 90, 80}},
  };
  for (const Case& c : cases) expectTones(c);
}

// Checks that a pair first moves each role to its own contrast, then enforces the distance.
TEST(RoleTones, PairRolesReachTheirContrastFirst) {
  const TonePair p{1, 2, 10, TonePolarity::nearer, false};
  std::vector<RoleRule> rules{surfaceAt(90), pairedAt(85, 0, p), pairedAt(80, 0, p)};
  rules[2].contrast = 4.5;
  const std::vector<double> tones = resolveRoleTones(rules);
  EXPECT_EQ(tones[1], 85);
  EXPECT_GE(ratioOfTones(tones[2], 90), 4.5);
  EXPECT_LT(tones[2], 50);
}

}  // namespace
}  // namespace tk::color
