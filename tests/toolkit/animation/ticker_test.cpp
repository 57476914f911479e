// Tickers count from the frame that first shows their start, however long ago the last frame was.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/animation/ticker.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

using testing::kFrameInterval;

// Starts its ticker while being mounted, that is inside the frame that builds it.
class StartsOnMount : public StatefulWidget {
 public:
  explicit StartsOnMount(Ticker& ticker) : ticker_(ticker) {}
  std::unique_ptr<State> createState() const override;
  Ticker& ticker_;
};
class StartsOnMountState : public StateOf<StartsOnMount> {
 public:
  void setUp() override { widget().ticker_.start(); }
  WidgetPtr build(BuildContext&) override { return make<SizedBox>(1, 1); }
};
std::unique_ptr<State> StartsOnMount::createState() const {
  return std::make_unique<StartsOnMountState>();
}

TEST(Ticker, TheFirstCallbackComesOneFrameAfterTheFrameThatShowsTheStart) {
  struct Case {
    const char* name;
    bool start_between_frames;
  };
  for (const Case& c : {Case{"started inside a frame", false}, Case{"started between frames", true}}) {
    testing::HeadlessHost host;
    std::vector<Duration> elapsed;
    Ticker ticker([&](Duration e) { elapsed.push_back(e); });
    if (c.start_between_frames) {
      host.runApp(make<SizedBox>(1, 1));
      host.settle();
      host.pump(std::chrono::seconds(1));  // no frame is drawn meanwhile
      ASSERT_FALSE(host.frameRequested()) << c.name;
      ticker.start();
    } else {
      host.runApp(make<StartsOnMount>(ticker));
    }
    host.pump(3 * kFrameInterval);
    EXPECT_EQ(elapsed, (std::vector<Duration>{kFrameInterval, 2 * kFrameInterval})) << c.name;
    ticker.stop();
  }
}

}  // namespace
}  // namespace tk
