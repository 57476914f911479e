// Tickers count from the frame that first shows their start, however long ago the last frame was.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/animation/ticker.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/testing/headless_host.h"
#include "toolkit/widgets/view_scope.h"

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
  void setUp() override { widget().ticker_.start(ViewScope::viewOf(context()).frames()); }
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
      ticker.start(WidgetsBinding::instance().frames());
    } else {
      host.runApp(make<StartsOnMount>(ticker));
    }
    host.pump(3 * kFrameInterval);
    EXPECT_EQ(elapsed, (std::vector<Duration>{kFrameInterval, 2 * kFrameInterval})) << c.name;
    ticker.stop();
  }
}

// A ticker needs nothing but the frames it is given: no host, no binding. A ticker that goes away
// while running leaves them, so the next frame does not call into freed memory.
TEST(Ticker, RunsOnTheFramesItIsGivenUntilStoppedOrDestroyed) {
  int requested = 0;
  FrameScheduler frames([&] { ++requested; });
  const TimePoint t0{std::chrono::seconds(5)};
  auto frame = [&](TimePoint at) {
    frames.beginFrame(at);
    frames.endFrame(false);
  };
  std::vector<Duration> elapsed;
  {
    Ticker ticker([&](Duration e) { elapsed.push_back(e); });
    ticker.start(frames);
    EXPECT_EQ(requested, 1) << "a start between frames asks for one";
    frame(t0);
    frame(t0 + kFrameInterval);
    ticker.stop();
    frame(t0 + 2 * kFrameInterval);
    EXPECT_EQ(elapsed, std::vector<Duration>{kFrameInterval}) << "stopped, it is not called back";

    ticker.start(frames);
    frame(t0 + 3 * kFrameInterval);
  }
  const int requested_before = requested;
  frame(t0 + 4 * kFrameInterval);
  EXPECT_EQ(elapsed, std::vector<Duration>{kFrameInterval});
  EXPECT_EQ(requested, requested_before) << "with its ticker gone, the frames ask for no more";
}

}  // namespace
}  // namespace tk
