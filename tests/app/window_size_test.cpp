// The screens and the reset dialog at the window's minimum size and at the desktop's largest text scale.
#include <gtest/gtest.h>

#include "shell/window_geometry.h"
#include "tests/app/app_fixture.h"
#include "tests/app/layout_checks.h"

namespace tokbell::testing {
namespace {

struct SizeCase {
  const char* name;
  tk::Size view;
  double text_scale;
};

const tk::Size kMinimum{kMinimumViewWidth, kMinimumViewHeight};
const tk::Size kDefault{kDefaultWindowWidth, kDefaultWindowHeight};

class WindowSizes : public AppTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  void SetUp() override {
    host_->setViewSize(GetParam().view);
    host_->setTextScale(GetParam().text_scale);
    start();
  }
  void check(const char* screen) {
    SCOPED_TRACE(screen);
    host_->settle();
    expectLayoutHolds(*host_, GetParam().view);
  }
};

TEST_P(WindowSizes, HomeResetDialogAndAboutHold) {
  check("home");
  tapKey("reset-button");
  check("reset dialog");
  tapKey("reset-cancel");
  tapKey("about-button");
  check("about");
}

// Checks that on a narrow window the about items wrap onto a second run, centred, instead of being cut.
TEST_P(WindowSizes, AboutItemsWrapWhenTheRowIsTooWide) {
  tapKey("about-button");
  host_->settle();
  std::vector<tk::Rect> items;
  for (const char* key : {"privacy-item", "product-item", "author-item", "version-item"})
    items.push_back(HeadlessHost::rectOf(*host_->findKey(key).at(0)));
  const bool one_row = items.front().center().y == items.back().center().y;
  EXPECT_EQ(one_row, GetParam().view.width == kDefault.width) << "runs: one on a wide window, more otherwise";
  for (const tk::Rect& item : items) EXPECT_LE(item.left + item.width, GetParam().view.width);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizes,
                         ::testing::Values(SizeCase{"minimum", kMinimum, 1},
                                           SizeCase{"minimum_large_text", kMinimum, 2},
                                           SizeCase{"default_large_text", kDefault, 2}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Checks that the text follows the desktop's text scale while pictures keep their logical sizes, also when
// the scale changes at run time.
TEST_F(AppTest, TextFollowsTheTextScalePicturesKeepTheirSize) {
  start();
  auto measure = [&] {
    host_->settle();
    return std::pair{HeadlessHost::rectOf(*host_->findKey("merit").at(0)).height,
                     HeadlessHost::rectOf(*host_->findKey("woodblock").at(0)).height};
  };
  const auto [text_at_1, picture_at_1] = measure();
  host_->setTextScale(2);
  const auto [text_at_2, picture_at_2] = measure();
  EXPECT_NEAR(text_at_2, 2 * text_at_1, 2);
  EXPECT_EQ(picture_at_2, picture_at_1);
  EXPECT_EQ(picture_at_1, 100);
}

// Checks that the merit line stands centred in its strip: 20 high at text scale 1, twice that at 2.
TEST_F(AppTest, MeritLineIsCentredInItsStripWhichGrowsWithTheText) {
  start();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    host_->setTextScale(scale);
    host_->settle();
    tk::Element* merit = host_->findKey("merit").at(0);
    // The strip is the box the line is aligned in.
    tk::Element* strip = merit->parent();
    while (strip && strip->size().height == merit->size().height) strip = strip->parent();
    ASSERT_NE(strip, nullptr);
    const tk::Rect line = HeadlessHost::rectOf(*merit), box = HeadlessHost::rectOf(*strip);
    EXPECT_DOUBLE_EQ(box.height, 20 * scale);
    EXPECT_NEAR(line.center().y, box.center().y, 0.5);
  }
}

}  // namespace
}  // namespace tokbell::testing
