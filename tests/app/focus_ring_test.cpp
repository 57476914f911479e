// Focus rings as the keyboard shows them: each traces the shape of the control it marks and stays inside the
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/util/upgrade_util.h"
#include "plugins/version_source/library/version_source.h"
#include "tests/app/app_fixture.h"

namespace tokbell::testing {
namespace {

constexpr uint32_t kTab = 0xff09;
constexpr int kWidth = 1280, kHeight = 720;

enum class Shape { circle, pill };

// Whether the pixel centred at (x, y) lies on or inside `shape` drawn in `box`, give or take the half pixel's
// diagonal its antialiasing reaches.
bool within(Shape shape, const tk::Rect& box, double x, double y) {
  const double radius = std::min(box.width, box.height) / 2;
  // The nearest point of the shape's core: the centre of a circle, the centre line of a pill.
  const double cx = shape == Shape::circle ? box.center().x
                                           : std::clamp(x, box.left + radius, box.left + box.width - radius);
  return std::hypot(x - cx, y - box.center().y) <= radius + std::sqrt(0.5);
}

bool nearlyWhite(tk::Color c) {
  return c.red() > 0.9 && c.green() > 0.9 && c.blue() > 0.9;
}

class FocusRings : public AppTest {
 protected:
  // The pixels of `area`, row by row.
  std::vector<tk::Color> pixels(const tk::Rect& area) {
    std::vector<tk::Color> seen;
    for (double y = area.top; y < area.top + area.height; ++y)
      for (double x = area.left; x < area.left + area.width; ++x)
        seen.push_back(host_->pixel(x + 0.5, y + 0.5));
    return seen;
  }

  // Presses Tab `tabs` times, which brings the ring to the control `key`, and checks that every pixel the
  // ring and the focus layer change lies inside the control's shape, that the ring's light outer line runs
  // along that shape on all four sides, and that no pixel on the window's edge changes.
  void expectRingTraces(const char* key, Shape shape, int tabs) {
    SCOPED_TRACE(key);
    const tk::Rect box = HeadlessHost::rectOf(*host_->findKey(key).at(0));
    if (shape == Shape::circle) {
      EXPECT_NEAR(box.width, box.height, 0.5) << "room for a round ring";
    }
    // The control's room and a little around it, as far as the window goes.
    const double left = std::max(0.0, box.left - 4), top = std::max(0.0, box.top - 4);
    const tk::Rect area{left, top, std::min<double>(kWidth, box.left + box.width + 4) - left,
                        std::min<double>(kHeight, box.top + box.height + 4) - top};
    const std::vector<tk::Color> before = pixels(area);
    for (int i = 0; i < tabs; ++i) {
      host_->key(TB_KEY_DOWN, kTab);
      host_->key(TB_KEY_UP, kTab);
    }
    host_->pump(kFrameInterval);  // before any tooltip's delay
    const std::vector<tk::Color> after = pixels(area);

    int changed = 0;
    std::size_t i = 0;
    for (double y = area.top; y < area.top + area.height; ++y)
      for (double x = area.left; x < area.left + area.width; ++x, ++i) {
        if (before[i] == after[i]) continue;
        ++changed;
        EXPECT_TRUE(within(shape, box, x + 0.5, y + 0.5)) << "changed outside the shape at " << x << "," << y;
        EXPECT_FALSE(x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1)
            << "the ring reaches the window's edge at " << x << "," << y;
      }
    EXPECT_GT(changed, 0) << "no ring";
    const double cx = box.center().x, cy = box.center().y;
    for (const auto& [x, y] : {std::pair{cx, box.top + 1}, std::pair{cx, box.top + box.height - 1},
                               std::pair{box.left + 1, cy}, std::pair{box.left + box.width - 1, cy}})
      EXPECT_TRUE(nearlyWhite(host_->pixel(x, y))) << "no ring line at " << x << "," << y;
  }
};

// Checks the rings of the back button and the fish, both round, and of a dialog's pill-shaped button.
TEST_F(FocusRings, TraceTheControlsShapeInsideTheWindow) {
  start();
  // The about screen's check follows the read of the installed version; with no record it reads none.
  VersionSource::registerForTesting(data_home_ / "no-version-record.json");
  const std::size_t answered = UpgradeUtil::answeredChecksForTesting();
  tapKey("about-button");
  host_->settle();
  expectRingTraces("back", Shape::circle, 1);  // the first Tab shows where the focus is
  expectRingTraces("fish-button", Shape::circle, 1);
  // The visit's update check ends here, not in a later test.
  runUntil([&] { return UpgradeUtil::answeredChecksForTesting() > answered; });
  host_->tap(*host_->findKey("back").at(0));
  host_->settle();
  tapKey("reset-button");
  host_->settle();
  expectRingTraces("reset-cancel", Shape::pill, 1);
}

}  // namespace
}  // namespace tokbell::testing
