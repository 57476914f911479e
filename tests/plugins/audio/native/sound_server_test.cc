// The native audio plugin on a private sound server, heard at its sink's monitor as the user hears it.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "plugins/audio/audio_protocol.h"
#include "tests/plugins/audio/support/audio_rig.h"
#include "tests/plugins/audio/support/monitor_recording.h"
#include "tests/plugins/audio/support/sound_server.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using tbtest::spinUntil;
using tbtest::audio::AudioRig;
using tbtest::audio::MonitorRecording;
using tbtest::audio::SoundServer;
using tbtest::audio::SoundServerKind;
namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;
namespace sounds = tbtest::audio;

constexpr gint64 kUsPerSecond = 1000000;

class SoundServerTest : public ::testing::TestWithParam<SoundServerKind> {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.startError();
    sounds::writeAsset(bundle.path(), "music/short.wav", sounds::sineWave(250ms));
    rig = std::make_unique<AudioRig>(bundle.path(), std::nullopt);
    monitor = std::make_unique<MonitorRecording>(SoundServer::monitorName());
    ASSERT_TRUE(spinUntil([&] { return monitor->recordedUntil() > 0; })) << "the monitor records";
  }

  std::string readyPlayer(const std::string& id, const char* latency) {
    EXPECT_TRUE(
        rig->callPlayer(method::kCreate, id, {{key::kLatency, latency}}).value_or(tb::codec::Reply{}).ok);
    auto loaded = rig->callPlayer(method::kSetSource, id, {{key::kPath, "music/short.wav"}});
    EXPECT_TRUE(loaded && loaded->ok) << (loaded ? loaded->error : "no answer");
    return id;
  }

  // From a resume sent now to the first sound at the monitor, in microseconds.
  gint64 resumeToSound(const std::string& id) {
    const gint64 asked = g_get_monotonic_time();
    rig->callPlayer(method::kResume, id);
    if (!spinUntil([&] { return monitor->soundAfter(asked).has_value(); })) return G_MAXINT64;
    return *monitor->soundAfter(asked) - asked;
  }

  tbtest::TempDir bundle{"tokbell-audio"};
  SoundServer server{GetParam()};
  std::unique_ptr<AudioRig> rig;
  std::unique_ptr<MonitorRecording> monitor;
};

// Checks that players whose sound was set seconds ago sound at once when first resumed, prompt and deeply
// buffered alike: the wait leaves the output nothing to catch up with. A stale output clock shows as a
// silence as long as the wait.
TEST_P(SoundServerTest, APlayerThatWaitedSoundsAtOnce) {
  const std::string prompt = readyPlayer("prompt", "low");
  const std::string buffered = readyPlayer("buffered", "high");
  const gint64 ready = g_get_monotonic_time();
  // The wait is the point of the test: what a user does between the start and the first tap.
  constexpr gint64 kWait = 4 * kUsPerSecond;
  spinUntil([&] { return g_get_monotonic_time() >= ready + kWait; });
  for (const std::string& id : {prompt, buffered}) {
    SCOPED_TRACE(id);
    const gint64 delay = resumeToSound(id);
    // Correct is tens of milliseconds even on a loaded machine; the fault is the whole wait.
    EXPECT_LT(delay, kWait / 3) << "first sound " << delay / 1000 << " ms after the resume";
    ASSERT_TRUE(rig->waitForState(id, "completed"));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerTest,
                         ::testing::Values(SoundServerKind::pulseaudio, SoundServerKind::pipewire),
                         [](const auto& tested) { return std::string(tbtest::audio::toText(tested.param)); });

}  // namespace
