// What the woodblock prints and where it is drawn, frame by frame on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "app/home/woodblock_bounce.h"
#include "tests/app/app_fixture.h"

namespace tk {
void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ") " << rect.width << "x" << rect.height;
}
}  // namespace tk

namespace tokbell::testing {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

constexpr char kDone[] = "触发了。。。。";

// The lines of one full bounce: 0.0, values strictly falling inside (0, -10), the completion line, -10.0.
::testing::AssertionResult isOneBounce(const Lines& lines) {
  if (lines.size() < 4 || lines.front() != "0.0" || lines[lines.size() - 2] != kDone ||
      lines.back() != "-10.0")
    return ::testing::AssertionFailure()
           << "not framed as 0.0 … 触发了 -10.0: " << ::testing::PrintToString(lines);
  double previous = 0;
  for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
    const double value = std::strtod(lines[i].c_str(), nullptr);
    if (!(value < previous && value > -10.0))
      return ::testing::AssertionFailure() << "line " << i << " is " << lines[i] << " after " << previous;
    previous = value;
  }
  return ::testing::AssertionSuccess();
}

TEST(FormatOffset, PrintsTheShortestRoundTripWithAPointOnWholeNumbersAndNamesNonNumbers) {
  const std::vector<std::pair<double, std::string>> cases{{0.0, "0.0"},
                                                          {-10.0, "-10.0"},
                                                          {-1.6667, "-1.6667"},
                                                          {-5.0, "-5.0"},
                                                          {-10.0 / 3, "-3.3333333333333335"},
                                                          {-0.0001, "-0.0001"},
                                                          {-1e-7, "-1e-7"},
                                                          {1.5e21, "1.5e+21"},
                                                          {123.0, "123.0"},
                                                          {-0.0, "-0.0"},
                                                          {std::nan(""), "NaN"},
                                                          {HUGE_VAL, "Infinity"},
                                                          {-HUGE_VAL, "-Infinity"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(formatOffset(value), text) << value;
}

class Bounce : public AppTest {};

TEST_F(Bounce, StartsStillAndOneTapPrintsOneFullBounce) {
  start();
  const Lines startup = host_->takeOutputLines();
  ASSERT_FALSE(startup.empty());
  EXPECT_EQ(startup, Lines(startup.size(), "0.0")) << "the first drawing and the rebuilds of arriving values";

  tapWoodblock();
  const Lines lines = pumpLines(milliseconds(300));
  EXPECT_TRUE(isOneBounce(lines));
  EXPECT_FALSE(host_->frameRequested()) << "after the bounce no frame is asked for";
}

TEST_F(Bounce, ATapMidBounceEndsItAndStartsAFullNewOne) {
  start();
  host_->settle();
  tapWoodblock();
  host_->pump(kFrameInterval);
  host_->takeOutput();
  host_->pump(milliseconds(34));  // the first bounce is 50 ms in
  tapWoodblock();
  Lines lines = pumpLines(milliseconds(300));
  const auto cut = std::find(lines.begin(), lines.end(), kDone);
  ASSERT_NE(cut, lines.end());
  ASSERT_EQ(*(cut + 1), "0.0") << "the cut-short bounce reports its end just before the new one starts";
  EXPECT_TRUE(isOneBounce(Lines(cut + 1, lines.end())));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kDone), 2);
}

TEST_F(Bounce, SoundFlipBouncesOnlyAfterTheFirstTap) {
  start();
  host_->settle();
  host_->takeOutput();
  home().toggleSound();
  EXPECT_EQ(pumpLines(milliseconds(300)), (Lines{"0.0"}));

  tapWoodblock();
  host_->settle();
  host_->takeOutput();
  home().toggleSound();
  EXPECT_TRUE(isOneBounce(pumpLines(milliseconds(300))))
      << "a rebuild after the first tap starts a bounce, with no second completion for the ended one";
}

// Input that arrives between a state change and its frame rebuilds at once, outside a frame; the bounce
// that rebuild starts still runs its full length from the frame that first shows it.
TEST_F(Bounce, InputBeforeTheFrameOfAStateChangeDoesNotSwallowTheBounce) {
  const std::vector<std::pair<const char*, std::function<void()>>> inputs{
      {"a press on the field beside the woodblock",
       [&] {
         host_->pointer(TB_POINTER_DOWN, 40, 400);
         host_->pointer(TB_POINTER_UP, 40, 400);
       }},
      {"a key", [&] { host_->key(TB_KEY_DOWN, 0xff09); }},
  };
  start();
  tapWoodblock();
  host_->settle();
  for (const auto& [name, input] : inputs) {
    host_->pump(milliseconds(1000));  // idle: no frame is drawn
    ASSERT_FALSE(host_->frameRequested()) << name;
    host_->takeOutput();
    home().toggleSound();  // a rebuild after the first tap starts a bounce
    input();
    EXPECT_TRUE(isOneBounce(pumpLines(milliseconds(300)))) << name;
    host_->settle();
  }
}

TEST_F(Bounce, AutoTapBouncesOncePerTick) {
  start();
  host_->settle();
  home().toggleAutoTap();
  host_->takeOutput();
  const Lines lines = pumpLines(milliseconds(6200));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kDone), 3);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0.0"), 3);
}

TEST_F(Bounce, TheWoodblockIsShiftedOnlyMidBounce) {
  start();
  host_->settle();
  const tk::Rect still = HeadlessHost::rectOf(*host_->findKey("woodblock").at(0));
  auto topOfDrawing = [&] {
    // The first row, from the top of the layout box, where the picture's pixels differ from the field.
    for (int y = int(still.top) - 12; y < int(still.top + still.height); ++y)
      for (int x = int(still.left); x < int(still.left + still.width); ++x)
        if (host_->pixel(x, y) != tk::Color{0xFF842029}) return y;
    return -1;
  };
  const int resting = topOfDrawing();
  tapWoodblock();
  host_->pump(milliseconds(50));
  EXPECT_LT(topOfDrawing(), resting) << "raised mid-bounce";
  host_->settle();
  EXPECT_EQ(topOfDrawing(), resting) << "back in place at -10.0";
}

// The woodblock's rectangle drawn `up` pixels higher, as the view repaints it: with a 2-pixel margin for
// antialiasing, out to whole pixels.
tk::Rect repainted(tk::Rect still, double up) {
  const double left = std::floor(still.left - 2), top = std::floor(still.top - up - 2);
  return {left, top, std::ceil(still.left + still.width + 2) - left,
          std::ceil(still.top - up + still.height + 2) - top};
}

// Checks that each frame inside a bounce repaints only where the woodblock was and where it is now, and the
// frame that puts it back only those two places too.
TEST_F(Bounce, BounceFramesRepaintOnlyTheWoodblocksOldAndNewPlace) {
  start();
  host_->settle();
  const tk::Rect still = HeadlessHost::rectOf(*host_->findKey("woodblock").at(0));
  tapWoodblock();
  host_->pump(kFrameInterval);  // the tap's frame: the count and the buttons' state change too
  host_->takeOutputLines();
  double previous = 0;  // how high the woodblock was drawn in the frame before
  int checked = 0;
  while (host_->frameRequested()) {
    host_->pump(kFrameInterval);
    const Lines lines = host_->takeOutputLines();
    if (lines.empty()) continue;  // a frame without a rebuild of the woodblock
    SCOPED_TRACE(lines.front());
    // Drawn at its place at both ends of the bounce.
    const double offset = lines.front() == "-10.0" ? 0 : -std::strtod(lines.front().c_str(), nullptr);
    const auto& damage = host_->lastDamage();
    ASSERT_TRUE(damage.has_value()) << "the whole view was repainted";
    const std::vector<tk::Rect> expected =
        offset == previous ? std::vector<tk::Rect>{repainted(still, offset)}
                           : std::vector<tk::Rect>{repainted(still, previous), repainted(still, offset)};
    EXPECT_EQ(*damage, expected);
    previous = offset;
    ++checked;
  }
  EXPECT_GE(checked, 5) << "a bounce lasts several frames";
  EXPECT_EQ(previous, 0) << "the woodblock ended at its place";
}

// Whether `inner` lies wholly within `outer`.
bool within(const tk::Rect& inner, const tk::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

// A tap rebuilds the whole page (the count changes), yet what paints the same as before is not repainted:
// every frame from the press to the end of the bounce repaints only the woodblock, where it moves, and the
// merit line, where its text changes.
TEST_F(Bounce, ATapRepaintsOnlyTheWoodblockAndTheMeritLine) {
  start();
  host_->settle();
  const std::string count_before = meritText();
  const tk::Rect region = HeadlessHost::rectOf(*host_->findKey("woodblock-tap").at(0));
  const tk::Rect merit_before = HeadlessHost::rectOf(*host_->findKey("merit").at(0));
  tapWoodblock();
  std::vector<std::vector<tk::Rect>> frames;
  while (host_->frameRequested()) {
    host_->pump(kFrameInterval);
    const auto& damage = host_->lastDamage();
    ASSERT_TRUE(damage.has_value()) << "frame " << frames.size() << " repainted the whole view";
    frames.push_back(*damage);
  }
  ASSERT_NE(meritText(), count_before);
  const tk::Rect merit_after = HeadlessHost::rectOf(*host_->findKey("merit").at(0));

  auto grown = [](tk::Rect r) { return tk::Rect{r.left - 3, r.top - 3, r.width + 6, r.height + 6}; };
  // The tap region (its focus ring) and the woodblock anywhere up to its highest point.
  const tk::Rect woodblock{region.left - 3, region.top - 13, region.width + 6, region.height + 16};
  const std::vector<tk::Rect> allowed{woodblock, grown(merit_before), grown(merit_after)};
  bool merit_repainted = false;
  for (std::size_t frame = 0; frame < frames.size(); ++frame)
    for (const tk::Rect& rect : frames[frame]) {
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                              [&](const tk::Rect& area) { return within(rect, area); }))
          << "frame " << frame << " repainted " << ::testing::PrintToString(rect);
      merit_repainted = merit_repainted || within(rect, grown(merit_after));
    }
  EXPECT_GE(frames.size(), 5u) << "a bounce lasts several frames";
  EXPECT_TRUE(merit_repainted) << "the new count was never repainted";
}

}  // namespace
}  // namespace tokbell::testing
