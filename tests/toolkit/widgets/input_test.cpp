// Taps: the innermost region under a press owns it; only the drawing of a translated child moves.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/gestures/tap_region.h"
#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/layout/stack.h"
#include "toolkit/layout/translate.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

// The 50x50 square sits centred in the 200x200 view. Comparing the whole log also proves that the
// outer region stays silent while the inner one owns the press.
TEST(Input, InnermostRegionTakesTheTapAndReleaseOutsideCancels) {
  testing::HeadlessHost host(testing::HeadlessHost::Options{.size = {200, 200}});
  std::string log;
  auto inner = make<TapRegion>(
      TapRegion::Callbacks{.on_down = [&](Offset at) { log += "down(" + std::to_string(int(at.x)) + ")"; },
                           .on_tap = [&] { log += "inner"; },
                           .on_cancel = [&] { log += "cancel"; }},
      make<SizedBox>(50, 50));
  auto outer = gestureDetector([&] { log += "outer"; }, make<Center>(inner));
  host.runApp(outer);
  host.pump(testing::kFrameInterval);

  // on_down gets the position within the region: 100 - 75 = 25.
  host.tapAt(100, 100);  // the inner square spans 75..125
  EXPECT_EQ(log, "down(25)inner");
  log.clear();
  // 10 lies outside 75..125, so only the outer region is under the press.
  host.tapAt(10, 10);
  EXPECT_EQ(log, "outer");
  log.clear();
  // 80 - 75 gives down(5); 150 is past the square's edge at 125, so the release cancels, and the
  // outer region gets no tap although it covers that point.
  host.pointer(TB_POINTER_DOWN, 80, 80);
  host.pointer(TB_POINTER_UP, 150, 150);
  EXPECT_EQ(log, "down(5)cancel") << "a press that leaves the region is no tap";
}

TEST(Input, TranslateMovesPixelsButNotTheTapArea) {
  testing::HeadlessHost host(testing::HeadlessHost::Options{.size = {100, 100}});
  int taps = 0;
  // Layout puts the 20x20 square at 40..60 both ways; the offset draws it at y 10..30.
  host.runApp(make<Stack>(
      std::vector<WidgetPtr>{
          make<ColoredBox>(kBlack, nullptr),
          make<Center>(gestureDetector(
              [&] { ++taps; },
              make<Translate>(Offset{0, -30}, make<SizedBox>(20, 20, make<ColoredBox>(kWhite, nullptr)))))},
      StackFit::expand));
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(host.pixel(50, 50), kBlack) << "the drawing left its layout place";
  EXPECT_EQ(host.pixel(50, 25), kWhite) << "and shows 30 pixels higher";
  // y 25 is inside the drawn square but outside its layout place.
  host.tapAt(50, 25);
  EXPECT_EQ(taps, 0);
  host.tapAt(50, 50);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace tk
