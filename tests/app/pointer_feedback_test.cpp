// Pointer feedback: press targets, Material 3 state layers, the hand over links, and a message that moves
// no control.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/app_fixture.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/material/ink_well.h"
#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/theme/theme.h"

namespace tokbell::testing {
namespace {

constexpr uint32_t kTab = 0xff09, kEscape = 0xff1b;
const char* const kSquares[] = {"reset-button", "loop-button", "sound-button", "about-button"};

class PointerFeedback : public AppTest {
 protected:
  tk::Rect rect(const std::string& key) { return HeadlessHost::rectOf(*host_->findKey(key).at(0)); }
  // `base` with `layer` painted over it at `opacity`, as one 8-bit channel each.
  static int blend(double base, double layer, double opacity) {
    return static_cast<int>(std::lround((base * (1 - opacity) + layer * opacity) * 255));
  }
  void expectLayer(tk::Color seen, tk::Color base, tk::Color content, double opacity, const char* what) {
    EXPECT_NEAR(seen.red() * 255, blend(base.red(), content.red(), opacity), 1) << what;
    EXPECT_NEAR(seen.green() * 255, blend(base.green(), content.green(), opacity), 1) << what;
    EXPECT_NEAR(seen.blue() * 255, blend(base.blue(), content.blue(), opacity), 1) << what;
  }
  static bool within(tk::Element* element, const std::string& key) {
    for (tk::Element* e = element; e; e = e->parent())
      if (e->widget().key().value() == key) return true;
    return false;
  }
  tk::Color onSurface() {
    return tk::Color{tk::Theme::of(*host_->findKey("reset-button").at(0)).colors.onSurface};
  }
};

// Checks that every control takes presses on at least 44 by 44, while the squares and pictures look as
// before: 31-pixel white squares holding 15 by 15 pictures.
TEST_F(PointerFeedback, EveryTargetIsAtLeast44Square) {
  start();
  std::vector<std::string> targets(std::begin(kSquares), std::end(kSquares));
  for (const char* square : kSquares) {
    const tk::Rect r = rect(square);
    EXPECT_EQ(host_->pixel(r.left + 6, r.top + 20), tk::Color{0xFF842029}) << square << ": margin shows red";
    EXPECT_EQ(host_->pixel(r.left + 7, r.top + 20), tk::kWhite) << square << ": the square starts";
    EXPECT_EQ(host_->pixel(r.left + 37, r.top + 20), tk::kWhite) << square << ": 31 wide";
    EXPECT_EQ(host_->pixel(r.left + 38, r.top + 20), tk::Color{0xFF842029}) << square;
  }
  for (tk::Element* picture : host_->findType<tk::SvgPicture>()) {
    const tk::Rect r = HeadlessHost::rectOf(*picture);
    if (r.width == 100) continue;  // the woodblock
    EXPECT_EQ(r.width, 15);
    EXPECT_EQ(r.height, 15);
  }
  tapKey("reset-button");
  host_->settle();
  for (const char* key : {"reset-cancel", "reset-confirm"}) targets.push_back(key);
  auto measure = [&](const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      const tk::Rect r = rect(key);
      EXPECT_GE(r.width, 44) << key;
      EXPECT_GE(r.height, 44) << key;
    }
  };
  measure(targets);
  tapKey("reset-cancel");
  tapKey("about-button");
  host_->settle();
  measure({"back", "fish-button", "privacy-item", "product-item", "author-item"});
}

// Checks the state layers on a home square (onSurface over white) and on an about link (white over the
// brand red): hover 8 %, focus 10 %, press 10 %, and none once the pointer has gone.
TEST_F(PointerFeedback, HoverFocusAndPressLayersOfTheContentColour) {
  start();
  const tk::Rect square = rect("sound-button");
  // A white spot of the square, left of its picture.
  const double x = square.left + 9, y = square.top + 9;
  ASSERT_EQ(host_->pixel(x, y), tk::kWhite);
  host_->hover(x, y);
  host_->settle();
  expectLayer(host_->pixel(x, y), tk::kWhite, onSurface(), tk::kHoverLayerOpacity, "hover");
  host_->pointer(TB_POINTER_DOWN, x, y);
  host_->pump(kFrameInterval);
  // The ripple covers the press point; the layer shows in the corner away from it.
  expectLayer(host_->pixel(square.left + 36, square.top + 36), tk::kWhite, onSurface(),
              tk::kPressLayerOpacity, "press, outside the ripple");
  host_->pointer(TB_POINTER_UP, x, y);
  host_->leave();
  host_->settle();
  EXPECT_EQ(host_->pixel(x, y), tk::kWhite) << "no layer once the pointer has left";

  // The keyboard focus: Tab shows the woodblock, then moves through the squares.
  for (int i = 0; i < 4; ++i) host_->key(TB_KEY_DOWN, kTab);
  host_->settle();
  ASSERT_TRUE(within(tk::WidgetsBinding::instance().focus().focused(), "sound-button"));
  expectLayer(host_->pixel(x, y), tk::kWhite, onSurface(), tk::kFocusLayerOpacity, "focus");

  tapKey("about-button");
  host_->settle();
  const tk::Rect link = rect("product-item");
  const tk::Color red{0xFF842029};
  ASSERT_EQ(host_->pixel(link.left + 3, link.top + 3), red);
  host_->hover(link.left + 3, link.top + 3);
  host_->settle();
  expectLayer(host_->pixel(link.left + 3, link.top + 3), red, tk::kWhite, tk::kHoverLayerOpacity,
              "link hover");
}

// Checks that the hand shows over links only (the three text links and the fish, which opens the icon's
// page), and goes when the screen under a resting pointer changes.
TEST_F(PointerFeedback, HandOverAboutLinksOnly) {
  start();
  const tk::Rect square = rect("about-button");
  host_->hover(square.center().x, square.center().y);
  EXPECT_EQ(host_->cursor(), TB_CURSOR_DEFAULT) << "buttons keep the arrow";
  tapKey("about-button");
  host_->settle();
  for (const char* key : {"privacy-item", "product-item", "author-item", "fish-button"}) {
    const tk::Rect link = rect(key);
    host_->hover(link.center().x, link.center().y);
    EXPECT_EQ(host_->cursor(), TB_CURSOR_POINTER) << key;
  }
  const tk::Rect version = rect("version-item");
  host_->hover(version.center().x, version.center().y);
  EXPECT_EQ(host_->cursor(), TB_CURSOR_DEFAULT) << "the version line is no link";
  const tk::Rect back = rect("back");
  host_->hover(back.center().x, back.center().y);
  EXPECT_EQ(host_->cursor(), TB_CURSOR_DEFAULT) << "the back button is no link";
  const tk::Rect link = rect("privacy-item");
  host_->hover(link.center().x, link.center().y);
  ASSERT_EQ(host_->cursor(), TB_CURSOR_POINTER);
  host_->key(TB_KEY_DOWN, kEscape);
  host_->settle();
  EXPECT_EQ(host_->cursor(), TB_CURSOR_DEFAULT) << "back home, the pointer rests on the red field";
}

// Checks that the loop button's message floats above the row: no control moves while it comes, stays and
// goes, and it keeps clear of the row and of the window's edges.
TEST_F(PointerFeedback, MessageFloatsAboveTheRowWhichNeverMoves) {
  start();
  std::vector<tk::Rect> before;
  for (const char* key : kSquares) before.push_back(rect(key));
  const tk::Rect wood = rect("woodblock");
  tapKey("loop-button");
  bool seen = false;
  for (int frame = 0; frame < 400; ++frame) {
    host_->pump(tk::Duration{16667});
    for (std::size_t i = 0; i < before.size(); ++i) {
      const tk::Rect now = rect(kSquares[i]);
      ASSERT_EQ(now.left, before[i].left) << kSquares[i] << " frame " << frame;
      ASSERT_EQ(now.top, before[i].top) << kSquares[i] << " frame " << frame;
    }
    auto message = host_->findKey("snack-bar");
    if (message.empty()) continue;
    seen = true;
    const tk::Rect m = HeadlessHost::rectOf(*message.at(0));
    EXPECT_LE(m.top + m.height, before[0].top - 16) << "16 above the row";
    EXPECT_GE(m.left, 16);
    EXPECT_LE(m.left + m.width, 1280 - 16);
    EXPECT_GE(m.top, wood.top + wood.height) << "clear of the woodblock";
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(host_->findKey("snack-bar").empty()) << "gone after its time";
  tapKey("loop-button");  // auto-tap off again
}

}  // namespace
}  // namespace tokbell::testing
