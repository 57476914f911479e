// The library half and the native plugin together, as the app runs them: the same messenger, real GStreamer.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugins/audio/library/audio_player.h"
#include "plugins/audio/native/audio_sink.h"
#include "plugins/audio/native/tb_audio_plugin.h"
#include "tests/plugins/audio/support/audio_rig.h"
#include "tests/plugins/audio/support/sink_tap.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/support/future_wait.h"
#include "tests/support/temp_dir.h"
#include "toolkit/testing/headless_host.h"

namespace {

using namespace std::chrono_literals;
using tokbell::AudioPlayer;
using tokbell::PlaybackState;
using tokbell::ReleaseMode;
namespace audio_testing = tbtest::audio;

class AudioPlayerWithPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override {
    g_setenv(tokbell::audio::kSinkEnvironmentVariable, audio_testing::kTappedSink, TRUE);
    audio_testing::writeAsset(bundle.path(), "music/knock.wav", audio_testing::sineWave(150ms));
    audio_testing::writeAsset(bundle.path(), "music/mantra.wav", audio_testing::sineWave(200ms, 550));
    TbPluginRegistrar* registrar = host.newRegistrar("TbAudioPlugin");
    tb_audio_plugin_register_with_registrar(registrar);
    g_object_unref(registrar);
  }

  void TearDown() override { g_unsetenv(tokbell::audio::kSinkEnvironmentVariable); }

  // Runs the host's fake loop (the library's side) and the GLib main context (GStreamer's bus) in turn.
  bool runUntil(const std::function<bool()>& done) {
    return tbtest::spinUntil(done, [this] { host.loop().runPending(); });
  }

  template <class T>
  std::optional<tk::Result<T>> await(const tk::Future<T>& future) {
    return tbtest::waitFor(future, [this] { host.loop().runPending(); });
  }

  bool reaches(AudioPlayer& player, PlaybackState wanted) {
    return runUntil([&] {
      auto state = await(player.state());
      return state && state->ok() && state->value() == wanted;
    });
  }

  tbtest::TempDir bundle{"tokbell-audio"};
  audio_testing::SinkTap tap;
  tk::testing::HeadlessHost host{{.asset_dir = bundle.path(), .capture_output = false}};
};

// Checks the tap controller's use end to end: both sounds set at set-up, the mantra looping, a tap knocking
// and starting the mantra, a second tap knocking again, and stop silencing both.
TEST_F(AudioPlayerWithPluginTest, KnockAndLoopingMantraAsTheControllerUsesThem) {
  AudioPlayer knock;
  AudioPlayer mantra;
  auto knock_loaded = knock.setSource("music/knock.wav");
  auto mantra_loaded = mantra.setSource("music/mantra.wav");
  mantra.setReleaseMode(ReleaseMode::loop);
  auto loaded = await(knock_loaded);
  ASSERT_TRUE(loaded && loaded->ok()) << (loaded ? loaded->error().message : "no answer");
  ASSERT_TRUE(await(mantra_loaded).value().ok());

  knock.resume();
  mantra.resume();
  ASSERT_TRUE(reaches(knock, PlaybackState::completed));
  ASSERT_TRUE(runUntil([&] { return tap.renderedCount(mantra.id()) > 0; }));
  const std::size_t knocked = tap.renderedCount(knock.id());
  knock.resume();
  ASSERT_TRUE(runUntil([&] { return tap.renderedCount(knock.id()) > knocked; }));
  EXPECT_EQ(tap.rendered(knock.id())[knocked].pts, 0u) << "the second knock starts at the beginning";
  EXPECT_EQ(await(mantra.state())->value(), PlaybackState::playing);

  knock.stop();
  mantra.stop();
  EXPECT_EQ(await(knock.state())->value(), PlaybackState::stopped);
  EXPECT_EQ(await(mantra.state())->value(), PlaybackState::stopped);
}

// Checks that a sound missing from the bundle fails the futures and nothing else.
TEST_F(AudioPlayerWithPluginTest, MissingSoundFailsTheFutures) {
  AudioPlayer player;
  auto loaded = await(player.setSource("music/tokbell-not-there.mp3"));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FALSE(loaded->ok());
  auto resumed = await(player.resume());
  ASSERT_TRUE(resumed.has_value());
  EXPECT_FALSE(resumed->ok());
  EXPECT_EQ(await(player.state())->value(), PlaybackState::failed);
}

}  // namespace
