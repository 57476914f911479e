// Tooltips of the icon-only controls: their name above them after a moment of hover or keyboard focus, inside
// the window, gone on leave, press or key.
#include <gtest/gtest.h>

#include <optional>

#include "tests/app/app_fixture.h"
#include "toolkit/material/tooltip.h"
#include "toolkit/theme/theme.h"

namespace tokbell::testing {
namespace {

using std::chrono::milliseconds;
constexpr uint32_t kTab = 0xff09, kLetterA = 0x61;

class Tooltips : public AppTest {
 protected:
  // Takes the first element with the key, so the key must be in the tree when this is called.
  tk::Rect rect(const std::string& key) { return HeadlessHost::rectOf(*host_->findKey(key).at(0)); }
  void hoverOver(const std::string& key) {
    const tk::Rect r = rect(key);
    host_->hover(r.center().x, r.center().y);
    host_->pump(kFrameInterval);
  }
  // Past the delay, and the frame it asks for.
  void rest() { host_->pump(tk::kTooltipDelay + kFrameInterval * 2); }
  // The box of the tooltip's inverse-surface fill on the last frame, if one shows.
  std::optional<tk::Rect> bubble() {
    // Read through home-body even while the about page is open, so that element must still be
    // found then.
    const tk::Color fill{tk::Theme::of(*host_->findKey("home-body").at(0)).colors.inverseSurface};
    // Starting values no pixel can hold: the first match replaces all four, and a right still at
    // -1 means nothing matched.
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
    // Scans the whole 1280x720 view at pixel centres for the exact colour, so anything else
    // painted in it would widen the box.
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
        if (host_->pixel(x + 0.5, y + 0.5) == fill) {
          left = std::min<double>(left, x), top = std::min<double>(top, y);
          // One past the pixel, so matches from x = 10 to 19 give left 10, right 20 and width 10.
          right = std::max<double>(right, x + 1), bottom = std::max<double>(bottom, y + 1);
        }
    if (right < 0) return std::nullopt;
    return tk::Rect{left, top, right - left, bottom - top};
  }
};

TEST_F(Tooltips, HoverShowsTheNameAboveTheControlAfterHalfASecondAndLeavingHidesIt) {
  start();
  hoverOver("reset-button");
  // hoverOver() has already pumped one frame, so the pointer has rested for the delay less 100 ms
  // plus that frame; the next 120 ms carry it past the delay.
  host_->pump(tk::kTooltipDelay - milliseconds(100));
  EXPECT_FALSE(bubble()) << "not before the delay";
  host_->pump(milliseconds(120));
  const auto shown = bubble();
  ASSERT_TRUE(shown) << "shown once the pointer rested";
  const tk::Rect control = rect("reset-button");
  EXPECT_LE(shown->top + shown->height, control.top) << "above the control";
  EXPECT_NEAR(shown->center().x, control.center().x, 1) << "centred on it";
  EXPECT_NEAR(shown->height, 24, 1);

  host_->hover(640, 360);
  host_->pump(kFrameInterval);
  EXPECT_FALSE(bubble()) << "gone with the pointer";
}

TEST_F(Tooltips, APressOrAKeyHidesItAndTheWindowEdgeKeepsItIn) {
  start();
  hoverOver("about-button");
  rest();
  const auto shown = bubble();
  ASSERT_TRUE(shown);
  EXPECT_LE(shown->left + shown->width, 1280 - 4) << "kept inside the window";
  // Reaching past the button's centre shows the bubble was only shifted inwards, not placed
  // somewhere else.
  EXPECT_GT(shown->left + shown->width, rect("about-button").center().x);

  // The press lands on another control than the hovered one, with no hover sent first.
  const tk::Rect sound = rect("sound-button");
  host_->pointer(TB_POINTER_DOWN, sound.center().x, sound.center().y);
  host_->pump(kFrameInterval);
  EXPECT_FALSE(bubble()) << "a press hides it";
  host_->pointer(TB_POINTER_UP, sound.center().x, sound.center().y);
  // A full delay passes with the pointer resting on the sound button, so a timer started again by
  // the release would show up here.
  rest();
  EXPECT_FALSE(bubble()) << "and it stays hidden while the pointer stays";

  hoverOver("loop-button");
  rest();
  ASSERT_TRUE(bubble()) << "another control shows its own";
  host_->key(TB_KEY_DOWN, kLetterA);
  host_->key(TB_KEY_UP, kLetterA);
  host_->pump(kFrameInterval);
  EXPECT_FALSE(bubble()) << "a key hides it";
}

TEST_F(Tooltips, KeyboardFocusShowsItAndTheBackButtonsGoesBelowAtTheTop) {
  start();
  host_->key(TB_KEY_DOWN, kTab);  // shows the focus on the woodblock, which has no tooltip
  host_->key(TB_KEY_DOWN, kTab);  // on to reset
  // No pointer event has been sent yet in this test, so only the focus can bring the tooltip up.
  rest();
  const auto shown = bubble();
  ASSERT_TRUE(shown) << "the focused control shows its tooltip";
  EXPECT_NEAR(shown->center().x, rect("reset-button").center().x, 1);

  tapKey("about-button");
  // Lets the page change finish, so that the back button is measured and hovered where it comes to
  // rest.
  host_->settle();
  hoverOver("back");
  rest();
  const auto below = bubble();
  ASSERT_TRUE(below);
  EXPECT_GE(below->top, rect("back").top + rect("back").height) << "no room above the top bar's button";
  EXPECT_GE(below->left, 4);
}

}  // namespace
}  // namespace tokbell::testing
