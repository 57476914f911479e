// The native audio plugin on real GStreamer pipelines, watched through a real-time fake sink.
#include "plugins/audio/native/tb_audio_plugin.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/audio_sink.h"
#include "tests/plugins/audio/support/audio_rig.h"
#include "tests/plugins/audio/support/sink_tap.h"
#include "tests/plugins/audio/support/sound_server.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using tbtest::ChildProcess;
using tbtest::Environment;
using tbtest::spinUntil;
using tbtest::TempDir;
using tbtest::audio::AudioRig;
using tbtest::audio::kTappedSink;
using tbtest::audio::RenderedBuffer;
using tbtest::audio::SinkTap;
using tbtest::audio::SoundServer;
namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;
namespace sounds = tbtest::audio;

constexpr GstClockTime kMs = GST_MSECOND;

std::string describe(const std::optional<tb::codec::Reply>& reply) {
  if (!reply) return "no reply within the limit";
  return reply->ok ? "ok " + reply->result.dump() : "error: " + reply->error;
}

bool answeredOk(const std::optional<tb::codec::Reply>& reply) {
  return reply && reply->ok;
}

// The positions at which the sound started over: every buffer that does not follow on from the one before.
std::vector<std::size_t> restarts(const std::vector<RenderedBuffer>& buffers) {
  std::vector<std::size_t> at;
  for (std::size_t i = 1; i < buffers.size(); ++i) {
    if (buffers[i].pts < buffers[i - 1].pts) at.push_back(i);
  }
  return at;
}

GstClockTime endOf(const RenderedBuffer& buffer) {
  return buffer.pts + buffer.duration;
}

class AudioPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override {
    sounds::writeAsset(bundle.path(), "music/short.wav", sounds::sineWave(250ms));
    sounds::writeAsset(bundle.path(), "music/long.wav", sounds::sineWave(3000ms, 330));
    sounds::writeAsset(bundle.path(), "music/loop.wav", sounds::sineWave(200ms, 550));
  }

  // A new player with `sound` ready to play; a low latency player holds it decoded, a high one streams it.
  std::string readyPlayer(const std::string& sound, const char* latency = "low") {
    std::string id = "player-" + std::to_string(++made_);
    EXPECT_TRUE(answeredOk(rig->callPlayer(method::kCreate, id, {{key::kLatency, latency}})));
    auto loaded = rig->callPlayer(method::kSetSource, id, {{key::kPath, sound}});
    EXPECT_TRUE(answeredOk(loaded)) << sound << ": " << describe(loaded);
    return id;
  }

  std::optional<tb::codec::Reply> command(const char* name, const std::string& id) {
    return rig->callPlayer(name, id);
  }

  bool renderedAtLeast(const std::string& id, std::size_t count) {
    return spinUntil([&] { return tap->renderedCount(id) >= count; });
  }

  TempDir bundle{"tokbell-audio"};
  std::unique_ptr<SinkTap> tap = std::make_unique<SinkTap>();
  std::unique_ptr<AudioRig> rig = std::make_unique<AudioRig>(bundle.path(), std::string(kTappedSink));

 private:
  int made_ = 0;
};

// Checks that a play-once sound plays to its end, reports it, and each resume right after it ended plays it
// again, whole, from 0: held decoded or streamed from its file.
TEST_F(AudioPluginTest, PlayOnceSoundResumedAfterItEndedPlaysFromTheStart) {
  for (const char* latency : {"low", "high"}) {
    SCOPED_TRACE(latency);
    const std::string knock = readyPlayer("music/short.wav", latency);
    EXPECT_EQ(rig->stateOf(knock), "stopped");
    ASSERT_TRUE(answeredOk(command(method::kResume, knock)));
    ASSERT_TRUE(rig->waitForState(knock, "completed"));

    const auto first_pass = tap->rendered(knock);
    ASSERT_FALSE(first_pass.empty());
    EXPECT_EQ(first_pass.front().pts, 0u);
    EXPECT_NEAR(double(endOf(first_pass.back())), double(250 * kMs), double(kMs)) << "played to the end";
    EXPECT_TRUE(restarts(first_pass).empty()) << "a play-once sound does not start over by itself";

    std::vector<std::size_t> pass_starts;
    for (int pass = 2; pass <= 4; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      pass_starts.push_back(tap->renderedCount(knock));
      ASSERT_TRUE(answeredOk(command(method::kResume, knock)));
      ASSERT_TRUE(rig->waitForState(knock, "completed"));
      const auto passes = tap->rendered(knock);
      ASSERT_GT(passes.size(), pass_starts.back());
      EXPECT_EQ(passes[pass_starts.back()].pts, 0u) << "the pass starts at the beginning";
      EXPECT_NEAR(double(endOf(passes.back())), double(250 * kMs), double(kMs)) << "and plays to the end";
    }
    EXPECT_EQ(restarts(tap->rendered(knock)), pass_starts);
  }
}

// Checks that a resume while the sound plays neither restarts nor interrupts it.
TEST_F(AudioPluginTest, ResumeWhilePlayingChangesNothing) {
  const std::string player = readyPlayer("music/long.wav");
  ASSERT_TRUE(answeredOk(command(method::kResume, player)));
  ASSERT_TRUE(renderedAtLeast(player, 3));
  ASSERT_EQ(rig->stateOf(player), "playing");
  const std::size_t before = tap->renderedCount(player);

  ASSERT_TRUE(answeredOk(command(method::kResume, player)));
  ASSERT_TRUE(answeredOk(command(method::kResume, player)));
  ASSERT_TRUE(renderedAtLeast(player, before + 5));
  const auto buffers = tap->rendered(player);
  EXPECT_TRUE(restarts(buffers).empty());
  for (std::size_t i = 1; i < buffers.size(); ++i) {
    ASSERT_EQ(buffers[i].pts, endOf(buffers[i - 1])) << "buffer " << i << " does not follow on";
  }
  EXPECT_EQ(rig->stateOf(player), "playing");
}

enum class LoopSetWhen { beforeSource, rightAfterSource, onceReady };

struct LoopCase {
  const char* name;
  LoopSetWhen when;
};

// Checks that a looping sound starts over by itself, again and again, on an unbroken timeline (no gap),
// however the loop mode was set relative to the sound, held decoded or streamed from its file.
TEST_F(AudioPluginTest, LoopRestartsWithoutAGap) {
  const LoopCase cases[] = {
      {"loop set before the sound", LoopSetWhen::beforeSource},
      {"loop set right after the sound, as the tap controller does", LoopSetWhen::rightAfterSource},
      {"loop set once the sound is ready", LoopSetWhen::onceReady},
  };
  for (const char* latency : {"low", "high"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + latency);
      const std::string id = std::string("loop-") + std::to_string(int(c.when)) + "-" + latency;
      ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, id, {{key::kLatency, latency}})));
      if (c.when == LoopSetWhen::beforeSource) {
        ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
      }
      if (c.when == LoopSetWhen::rightAfterSource) {
        // Sent together, without waiting: the mode arrives while the sound is still being prepared.
        auto loaded = std::make_shared<std::optional<bool>>();
        rig->sendBytes(tb::codec::encodeCall(
                           {method::kSetSource, {{key::kPlayerId, id}, {key::kPath, "music/loop.wav"}}}),
                       [loaded](const tb::codec::Reply& r) { *loaded = r.ok; });
        ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
        ASSERT_TRUE(spinUntil([&] { return loaded->has_value(); }));
        ASSERT_TRUE(**loaded);
      } else {
        ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetSource, id, {{key::kPath, "music/loop.wav"}})));
      }
      if (c.when == LoopSetWhen::onceReady) {
        ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
      }

      ASSERT_TRUE(answeredOk(command(method::kResume, id)));
      ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(id)).size() >= 3; }))
          << "rendered " << tap->renderedCount(id) << " buffers";
      EXPECT_EQ(rig->stateOf(id), "playing") << "a looping sound never completes";
      ASSERT_TRUE(answeredOk(command(method::kStop, id)));

      const auto buffers = tap->rendered(id);
      EXPECT_EQ(buffers.front().pts, 0u);
      for (std::size_t at : restarts(buffers)) {
        EXPECT_EQ(buffers[at].pts, 0u) << "pass starting at buffer " << at;
        EXPECT_NEAR(double(endOf(buffers[at - 1])), double(200 * kMs), double(kMs))
            << "the pass before ended early";
      }
      for (std::size_t i = 1; i < buffers.size(); ++i) {
        ASSERT_EQ(buffers[i].running_time, buffers[i - 1].running_time + buffers[i - 1].duration)
            << "a gap or overlap before buffer " << i;
      }
    }
}

// Checks that a player switched to loop while it plays once goes on into a second pass and beyond.
TEST_F(AudioPluginTest, SwitchingToLoopWhilePlayingLoopsFromTheEndOn) {
  const std::string id = readyPlayer("music/loop.wav");
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(renderedAtLeast(id, 1));
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
  ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(id)).size() >= 3; }));
  EXPECT_EQ(rig->stateOf(id), "playing");
  for (std::size_t at : restarts(tap->rendered(id))) EXPECT_EQ(tap->rendered(id)[at].pts, 0u);
}

// Checks that a looping player set back to play once finishes its pass and completes.
TEST_F(AudioPluginTest, SwitchingBackToOnceCompletesAtTheEndOfThePass) {
  const std::string id = readyPlayer("music/loop.wav");
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(id)).size() >= 1; }));
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "once"}})));
  ASSERT_TRUE(rig->waitForState(id, "completed"));
  const std::size_t ended_with = tap->renderedCount(id);
  // One more question to the plugin: nothing was rendered past the end in the meantime.
  EXPECT_EQ(rig->stateOf(id), "completed");
  EXPECT_EQ(tap->renderedCount(id), ended_with);
  EXPECT_NEAR(double(endOf(tap->rendered(id).back())), double(200 * kMs), double(kMs));

  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(renderedAtLeast(id, ended_with + 1));
  EXPECT_EQ(tap->rendered(id)[ended_with].pts, 0u) << "a resume after the end starts over";
}

// Checks that a play-once sound that ended and is then set to loop loops from its next resume on.
TEST_F(AudioPluginTest, LoopSetAfterTheEndLoopsOnTheNextResume) {
  const std::string id = readyPlayer("music/loop.wav");
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(rig->waitForState(id, "completed"));
  const std::size_t first_pass = tap->renderedCount(id);
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(id)).size() >= 3; }));
  const auto buffers = tap->rendered(id);
  for (std::size_t i = first_pass + 1; i < buffers.size(); ++i) {
    ASSERT_EQ(buffers[i].running_time, buffers[i - 1].running_time + buffers[i - 1].duration)
        << "a gap or overlap before buffer " << i;
  }
}

struct StopCase {
  const char* name;
  const char* mode;
};

// Checks that stop silences the player and rewinds it, so that a resume plays again from the start.
TEST_F(AudioPluginTest, StopThenResumePlaysAgainFromTheStart) {
  const StopCase cases[] = {{"play once", "once"}, {"loop", "loop"}};
  const std::string witness = readyPlayer("music/short.wav");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = readyPlayer("music/long.wav");
    ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, c.mode}})));
    ASSERT_TRUE(answeredOk(command(method::kResume, id)));
    ASSERT_TRUE(spinUntil([&] {
      auto buffers = tap->rendered(id);
      return !buffers.empty() && buffers.back().pts >= 100 * kMs;
    }));

    ASSERT_TRUE(answeredOk(command(method::kStop, id)));
    const std::size_t at_stop = tap->renderedCount(id);
    EXPECT_EQ(rig->stateOf(id), "stopped");
    // Another sound plays out meanwhile, as the time in which the stopped one could have gone on.
    ASSERT_TRUE(answeredOk(command(method::kResume, witness)));
    ASSERT_TRUE(rig->waitForState(witness, "completed"));
    EXPECT_EQ(tap->renderedCount(id), at_stop) << "nothing sounds while stopped";

    ASSERT_TRUE(answeredOk(command(method::kResume, id)));
    ASSERT_TRUE(renderedAtLeast(id, at_stop + 1));
    EXPECT_EQ(tap->rendered(id)[at_stop].pts, 0u);
    EXPECT_EQ(rig->stateOf(id), "playing");
    ASSERT_TRUE(answeredOk(command(method::kStop, id)));
  }
}

// Checks that stop on a player that is not playing (never started, or ended) is accepted and harmless.
TEST_F(AudioPluginTest, StopWhenSilentIsHarmless) {
  const std::string fresh = readyPlayer("music/short.wav");
  ASSERT_TRUE(answeredOk(command(method::kStop, fresh)));
  EXPECT_EQ(rig->stateOf(fresh), "stopped");
  ASSERT_TRUE(answeredOk(command(method::kResume, fresh)));
  ASSERT_TRUE(rig->waitForState(fresh, "completed"));
  ASSERT_TRUE(answeredOk(command(method::kStop, fresh)));
  EXPECT_EQ(rig->stateOf(fresh), "stopped");
  const std::size_t played = tap->renderedCount(fresh);
  ASSERT_TRUE(answeredOk(command(method::kResume, fresh)));
  ASSERT_TRUE(renderedAtLeast(fresh, played + 1));
  EXPECT_EQ(tap->rendered(fresh)[played].pts, 0u);
}

// Checks that a resume sent before the sound is ready plays it as soon as it is.
TEST_F(AudioPluginTest, ResumeBeforeTheSoundIsReadyPlaysItOnceReady) {
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, "early")));
  rig->sendBytes(tb::codec::encodeCall(
                     {method::kSetSource, {{key::kPlayerId, "early"}, {key::kPath, "music/short.wav"}}}),
                 nullptr);
  ASSERT_TRUE(answeredOk(command(method::kResume, "early")));
  ASSERT_TRUE(rig->waitForState("early", "completed"));
  const auto buffers = tap->rendered("early");
  ASSERT_FALSE(buffers.empty());
  EXPECT_EQ(buffers.front().pts, 0u);
  EXPECT_NEAR(double(endOf(buffers.back())), double(250 * kMs), double(kMs));
}

// Checks that a stop sent while the sound is still being prepared (right after a resume) leaves it at the
// start, whichever way the preparation and the calls interleave.
TEST_F(AudioPluginTest, StopBeforeTheSoundIsReadyLeavesItAtTheStart) {
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, "hasty")));
  const nlohmann::json args{{key::kPlayerId, "hasty"}};
  rig->sendBytes(tb::codec::encodeCall(
                     {method::kSetSource, {{key::kPlayerId, "hasty"}, {key::kPath, "music/long.wav"}}}),
                 nullptr);
  rig->sendBytes(tb::codec::encodeCall({method::kResume, args}), nullptr);
  ASSERT_TRUE(answeredOk(command(method::kStop, "hasty")));
  ASSERT_TRUE(rig->waitForState("hasty", "stopped"));
  const std::size_t before = tap->renderedCount("hasty");
  ASSERT_TRUE(answeredOk(command(method::kResume, "hasty")));
  ASSERT_TRUE(renderedAtLeast("hasty", before + 1));
  EXPECT_EQ(tap->rendered("hasty")[before].pts, 0u);
}

// Checks that two players sound at the same time, each with its own sound, and stopping one leaves the other.
TEST_F(AudioPluginTest, TwoPlayersSoundAtOnce) {
  const std::string mantra = readyPlayer("music/loop.wav");
  const std::string knock = readyPlayer("music/long.wav");
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, mantra, {{key::kMode, "loop"}})));
  ASSERT_TRUE(answeredOk(command(method::kResume, mantra)));
  ASSERT_TRUE(renderedAtLeast(mantra, 2));
  ASSERT_TRUE(answeredOk(command(method::kResume, knock)));
  ASSERT_TRUE(renderedAtLeast(knock, 3));
  const std::size_t mantra_meanwhile = tap->renderedCount(mantra);
  ASSERT_TRUE(renderedAtLeast(mantra, mantra_meanwhile + 3)) << "the mantra goes on while the knock sounds";
  ASSERT_TRUE(renderedAtLeast(knock, tap->renderedCount(knock) + 3));

  const auto knock_buffers = tap->rendered(knock);
  const auto mantra_buffers = tap->rendered(mantra);
  const gint64 knock_from = knock_buffers.front().arrived_us;
  const gint64 knock_until = knock_buffers.back().arrived_us;
  std::size_t overlapping = 0;
  for (const auto& b : mantra_buffers) overlapping += b.arrived_us > knock_from && b.arrived_us < knock_until;
  EXPECT_GE(overlapping, 2u) << "both sinks rendered during the same stretch";
  EXPECT_TRUE(restarts(knock_buffers).empty());

  ASSERT_TRUE(answeredOk(command(method::kStop, knock)));
  const std::size_t mantra_at_stop = tap->renderedCount(mantra);
  ASSERT_TRUE(renderedAtLeast(mantra, mantra_at_stop + 3)) << "stopping the knock leaves the mantra playing";
  EXPECT_EQ(rig->stateOf(mantra), "playing");
  EXPECT_EQ(rig->stateOf(knock), "stopped");
}

// Checks that setting a new sound replaces the old one and leaves the player stopped.
TEST_F(AudioPluginTest, SettingANewSoundReplacesTheOld) {
  const std::string id = readyPlayer("music/long.wav");
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(renderedAtLeast(id, 2));
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetSource, id, {{key::kPath, "music/short.wav"}})));
  EXPECT_EQ(rig->stateOf(id), "stopped");
  const std::size_t before = tap->renderedCount(id);
  ASSERT_TRUE(answeredOk(command(method::kResume, id)));
  ASSERT_TRUE(rig->waitForState(id, "completed"));
  const auto buffers = tap->rendered(id);
  ASSERT_GT(buffers.size(), before);
  EXPECT_EQ(buffers[before].pts, 0u);
  EXPECT_NEAR(double(endOf(buffers.back())), double(250 * kMs), double(kMs)) << "the short sound played";
}

// Checks that a sound held decoded is decoded again once its file changes: a player set up after the change
// plays the new sound, while a player set up before keeps playing the one it was given.
TEST_F(AudioPluginTest, ASoundFileChangedOnDiskIsDecodedAgain) {
  const std::string before = readyPlayer("music/short.wav");
  const std::string unchanged = readyPlayer("music/short.wav");
  sounds::writeAsset(bundle.path(), "music/short.wav", sounds::sineWave(100ms));
  const std::string after = readyPlayer("music/short.wav");
  const struct {
    const std::string& id;
    GstClockTime length;
  } cases[] = {{before, 250 * kMs}, {unchanged, 250 * kMs}, {after, 100 * kMs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(answeredOk(command(method::kResume, c.id)));
    ASSERT_TRUE(rig->waitForState(c.id, "completed"));
    const auto buffers = tap->rendered(c.id);
    ASSERT_FALSE(buffers.empty());
    EXPECT_EQ(buffers.front().pts, 0u);
    EXPECT_NEAR(double(endOf(buffers.back())), double(c.length), double(kMs));
  }
}

// Checks that an MP3, the format of the app's own sounds, plays once and loops like the WAV tests.
TEST_F(AudioPluginTest, Mp3SoundPlaysAndLoops) {
  if (!sounds::encodeSound(sounds::assetPath(bundle.path(), "music/short.wav"),
                           sounds::assetPath(bundle.path(), "music/short.mp3"), "lamemp3enc")) {
    GTEST_SKIP() << "no MP3 encoder to make the test sound with";
  }
  for (const char* latency : {"low", "high"}) {
    SCOPED_TRACE(latency);
    const std::string once = readyPlayer("music/short.mp3", latency);
    ASSERT_TRUE(answeredOk(command(method::kResume, once)));
    ASSERT_TRUE(rig->waitForState(once, "completed"));
    const std::size_t first = tap->renderedCount(once);
    ASSERT_GT(first, 0u);
    ASSERT_TRUE(answeredOk(command(method::kResume, once)));
    ASSERT_TRUE(renderedAtLeast(once, first + 1));
    EXPECT_EQ(restarts(tap->rendered(once)), std::vector<std::size_t>{first});

    const std::string looping = readyPlayer("music/short.mp3", latency);
    ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, looping, {{key::kMode, "loop"}})));
    ASSERT_TRUE(answeredOk(command(method::kResume, looping)));
    ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(looping)).size() >= 2; }));
    EXPECT_EQ(rig->stateOf(looping), "playing");
  }
}

// Checks that a looping MP3 whose header gives its encoder's delay and padding, as the app's chant has it,
// plays its passes back to back on the sink's timeline, held decoded or streamed: the padding the decoder
// leaves out must not become a silence at the loop point.
TEST_F(AudioPluginTest, GaplessMp3LoopsWithoutAGap) {
  const auto wav = sounds::assetPath(bundle.path(), "music/tone.wav");
  sounds::writeAsset(bundle.path(), "music/tone.wav", sounds::sineWave(300ms, 330));
  ASSERT_TRUE(sounds::encodeGaplessMp3(wav, 300 * sounds::kTestSampleRate / 1000,
                                       sounds::assetPath(bundle.path(), "music/gapless.mp3")));
  for (const char* latency : {"low", "high"}) {
    SCOPED_TRACE(latency);
    const std::string id = readyPlayer("music/gapless.mp3", latency);
    ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetReleaseMode, id, {{key::kMode, "loop"}})));
    ASSERT_TRUE(answeredOk(command(method::kResume, id)));
    ASSERT_TRUE(spinUntil([&] { return restarts(tap->rendered(id)).size() >= 2; }));
    ASSERT_TRUE(answeredOk(command(method::kStop, id)));
    const auto buffers = tap->rendered(id);
    EXPECT_NEAR(double(endOf(buffers[restarts(buffers).front() - 1])), double(300 * kMs), double(kMs))
        << "the decoder played the sound without its padding";
    for (std::size_t i = 1; i < buffers.size(); ++i) {
      ASSERT_EQ(buffers[i].running_time, buffers[i - 1].running_time + buffers[i - 1].duration)
          << "a gap or overlap before buffer " << i;
    }
  }
}

// An ID3v2.3 tag holding only a title, as tagging tools put in front of an MP3.
std::string id3Tag(const std::string& title) {
  const std::string text = std::string(1, '\0') + title;  // ISO-8859-1
  std::string frame = "TIT2";
  for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>((text.size() >> shift) & 0xff));
  frame += std::string(2, '\0') + text;
  std::string tag = "ID3\x03";
  tag += std::string(2, '\0');
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((frame.size() >> shift) & 0x7f));
  return tag + frame;
}

struct ContainedSoundCase {
  const char* name;
  const char* encoder;
  const char* path;
  bool tagged;  // an ID3 tag goes in front of the encoded file
};

// Checks that sounds whose decoding needs a demuxer (a container's, or a tag's in front of the stream) before
// their parser and decoder play whole: each plays once to about its length, from 0.
TEST_F(AudioPluginTest, SoundsInAContainerOrBehindATagPlayWhole) {
  const ContainedSoundCase cases[] = {
      {"Ogg Vorbis", "vorbisenc ! oggmux", "music/short.ogg", false},
      {"FLAC", "flacenc", "music/short.flac", false},
      {"MP3 behind an ID3 tag", "lamemp3enc", "music/tagged.mp3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = sounds::assetPath(bundle.path(), c.path);
    if (!sounds::encodeSound(sounds::assetPath(bundle.path(), "music/short.wav"), file, c.encoder)) {
      ADD_FAILURE() << "cannot encode with " << c.encoder;
      continue;
    }
    if (c.tagged) {
      std::ifstream in(file, std::ios::binary);
      const std::string encoded{std::istreambuf_iterator<char>(in), {}};
      sounds::writeAsset(bundle.path(), c.path, id3Tag("Knock") + encoded);
    }
    const std::string id = readyPlayer(c.path);
    ASSERT_TRUE(answeredOk(command(method::kResume, id)));
    ASSERT_TRUE(rig->waitForState(id, "completed"));
    const auto buffers = tap->rendered(id);
    ASSERT_FALSE(buffers.empty());
    EXPECT_EQ(buffers.front().pts, 0u);
    // Lossy encoders pad a little at the ends.
    EXPECT_NEAR(double(endOf(buffers.back())), double(250 * kMs), double(60 * kMs));
  }
}

struct BadSoundCase {
  const char* name;
  const char* path;
  const char* error_part;  // a part of the error the setSource answer must carry
};

// Checks that sounds that cannot be played are answered with an error, leave the player failed (a resume
// is refused, no crash), and do not disturb another player, whether the sound is decoded first or streamed.
TEST_F(AudioPluginTest, UnplayableSoundsAreRefusedAndSurvived) {
  sounds::writeAsset(bundle.path(), "music/text.wav",
                     "this is no sound at all, just some words in a file.\n");
  sounds::writeAsset(bundle.path(), "music/speech.amr", sounds::amrStream());
  sounds::writeAsset(bundle.path(), "../outside.wav", sounds::sineWave(100ms));
  const BadSoundCase cases[] = {
      {"missing file", "music/absent.mp3", "no sound file"},
      {"a folder", "music", "no sound file"},
      {"not a sound", "music/text.wav", ""},
      {"missing decoder", "music/speech.amr", "audio/AMR"},  // names the type it has no decoder for
      {"climbs out of the bundle", "../outside.wav", "leaves the asset bundle"},
      {"absolute path", "/etc/hostname", "leaves the asset bundle"},
      {"empty path", "", "leaves the asset bundle"},
  };
  const bool amr_playable = sounds::amrDecoderInstalled();
  const std::string healthy = readyPlayer("music/short.wav");
  int n = 0;
  for (const char* latency : {"low", "high"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + latency);
      if (std::string(c.name) == "missing decoder" && amr_playable) continue;  // this machine decodes AMR
      const std::string id = "bad-" + std::to_string(++n);
      ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, id, {{key::kLatency, latency}})));
      auto loaded = rig->callPlayer(method::kSetSource, id, {{key::kPath, c.path}});
      ASSERT_TRUE(loaded.has_value()) << "every setSource is answered";
      EXPECT_FALSE(loaded->ok);
      EXPECT_NE(loaded->error.find(c.error_part), std::string::npos) << loaded->error;
      EXPECT_FALSE(loaded->error.empty());

      auto resumed = command(method::kResume, id);
      ASSERT_TRUE(resumed.has_value());
      EXPECT_FALSE(resumed->ok) << "a player without a sound cannot play";
      EXPECT_TRUE(answeredOk(command(method::kStop, id))) << "stopping silence is fine";
    }
  ASSERT_TRUE(answeredOk(command(method::kResume, healthy)));
  ASSERT_TRUE(rig->waitForState(healthy, "completed")) << "the plugin still plays after the failures";
}

// Checks that a failed sound is reported as failed with its reason, and a good sound set later recovers it.
TEST_F(AudioPluginTest, FailedPlayerRecoversWithANewSound) {
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, "p")));
  EXPECT_FALSE(answeredOk(rig->callPlayer(method::kSetSource, "p", {{key::kPath, "music/absent.wav"}})));
  auto state = rig->callPlayer(method::kGetState, "p");
  ASSERT_TRUE(answeredOk(state));
  EXPECT_EQ(state->result.value(key::kState, ""), "failed");
  EXPECT_NE(state->result.value(key::kError, "").find("absent.wav"), std::string::npos);

  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kSetSource, "p", {{key::kPath, "music/short.wav"}})));
  ASSERT_TRUE(answeredOk(command(method::kResume, "p")));
  ASSERT_TRUE(rig->waitForState("p", "completed"));
}

struct BadCallCase {
  const char* name;
  std::string bytes;
  bool ok;
  const char* error_part;
};

// Checks that every call is answered, and calls the plugin cannot carry out are refused with a reason.
TEST_F(AudioPluginTest, CallsAreAnsweredOrRefusedWithAReason) {
  auto encoded = [](const char* name, nlohmann::json args) {
    return tb::codec::encodeCall({name, std::move(args)});
  };
  ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, "known")));
  const BadCallCase cases[] = {
      {"not JSON", "{{{", false, "malformed"},
      {"no method", R"({"args":{}})", false, "malformed"},
      {"no player id", encoded(method::kResume, nlohmann::json::object()), false, "names no player"},
      {"player id not text", encoded(method::kResume, {{key::kPlayerId, 7}}), false, "names no player"},
      {"unknown player", encoded(method::kResume, {{key::kPlayerId, "stranger"}}), false, "no audio player"},
      {"create twice", encoded(method::kCreate, {{key::kPlayerId, "known"}}), false, "exists"},
      {"unknown latency", encoded(method::kCreate, {{key::kPlayerId, "other"}, {key::kLatency, "soon"}}),
       false, "latency"},
      {"unknown method", encoded("pause", {{key::kPlayerId, "known"}}), false, "unknown audio method"},
      {"bad mode", encoded(method::kSetReleaseMode, {{key::kPlayerId, "known"}, {key::kMode, "twice"}}),
       false, "mode"},
      {"setSource without path", encoded(method::kSetSource, {{key::kPlayerId, "known"}}), false, "path"},
      {"resume without sound", encoded(method::kResume, {{key::kPlayerId, "known"}}), false, "no sound"},
      {"stop without sound", encoded(method::kStop, {{key::kPlayerId, "known"}}), true, ""},
      {"mode without sound",
       encoded(method::kSetReleaseMode, {{key::kPlayerId, "known"}, {key::kMode, "loop"}}), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = std::make_shared<std::optional<tb::codec::Reply>>();
    rig->sendBytes(c.bytes, [reply](const tb::codec::Reply& r) { *reply = r; });
    ASSERT_TRUE(spinUntil([&] { return reply->has_value(); }));
    EXPECT_EQ((*reply)->ok, c.ok) << describe(*reply);
    if (!c.ok) {
      EXPECT_NE((*reply)->error.find(c.error_part), std::string::npos) << (*reply)->error;
    }
  }
  auto state = rig->callPlayer(method::kGetState, "known");
  ASSERT_TRUE(answeredOk(state));
  EXPECT_EQ(state->result.value(key::kState, ""), "empty");
  EXPECT_EQ(state->result.value(key::kMode, ""), "loop");
}

// Checks that releasing a player (or the whole plugin) while its sound loads still answers the load.
TEST_F(AudioPluginTest, ReleasingAnswersALoadInProgress) {
  for (const char* how : {"dispose", "plugin removed"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(answeredOk(rig->callPlayer(method::kCreate, "leaving")));
    auto loaded = std::make_shared<std::optional<tb::codec::Reply>>();
    rig->sendBytes(tb::codec::encodeCall(
                       {method::kSetSource, {{key::kPlayerId, "leaving"}, {key::kPath, "music/long.wav"}}}),
                   [loaded](const tb::codec::Reply& r) { *loaded = r; });
    // A question sent after the load is answered after the plugin has taken the load on.
    ASSERT_NE(rig->stateOf("leaving"), "");
    if (std::string(how) == "dispose") {
      ASSERT_TRUE(answeredOk(rig->callPlayer(method::kDispose, "leaving")));
      ASSERT_TRUE(spinUntil([&] { return loaded->has_value(); }));
      EXPECT_FALSE(answeredOk(rig->callPlayer(method::kGetState, "leaving"))) << "the player is gone";
    } else {
      rig.reset();  // removes the plugin's handler, releasing every player
      rig = std::make_unique<AudioRig>(bundle.path(), std::string(kTappedSink));
      ASSERT_TRUE(loaded->has_value()) << "answered before the old plugin was gone";
    }
  }
}

// What the probe prints when it plays `sounds` (each "<latency>:<path>") three times each on the default
// output, in a process of its own with `environment`.
std::vector<std::string> playOnDefaultOutput(const TempDir& bundle, Environment environment,
                                             const std::vector<std::string>& sounds) {
  ChildProcess::Options options;
  options.argv = {TB_AUDIO_DEFAULT_OUTPUT_PROBE, bundle.path().string()};
  options.argv.insert(options.argv.end(), sounds.begin(), sounds.end());
  options.environment = std::move(environment);
  options.output_dir = bundle.path();
  options.name = "probe";
  ChildProcess probe(std::move(options));
  EXPECT_TRUE(probe.started()) << probe.startError();
  EXPECT_EQ(probe.waitForExit(), 0) << probe.standardError();
  return probe.outputLines();
}

// Checks that without a chosen sink the default output plays, again and again, on the sound server for a
// prompt and for a deeply buffered player alike, and on the fallback fake sink when there is no output;
// and that a chosen sink that cannot be made is reported on setSource instead of crashing. Each case plays
// in a process started with its environment: changing it here could race GStreamer's threads.
TEST(AudioOutputChoiceTest, DefaultOutputPlaysWithOrWithoutASoundServer) {
  TempDir bundle{"tokbell-audio-output"};
  sounds::writeAsset(bundle.path(), "music/short.wav", sounds::sineWave(250ms));
  // Shorter than the prompt output's buffer: it fits in it whole before the output starts.
  sounds::writeAsset(bundle.path(), "music/blip.wav", sounds::sineWave(40ms));
  sounds::writeAsset(bundle.path(), "music/second.wav", sounds::sineWave(1000ms));
  const std::vector<std::string> played{"low:music/short.wav", "low:music/blip.wav", "high:music/second.wav"};
  const std::vector<std::string> played_three_times{
      "low:music/short.wav played 3", "low:music/blip.wav played 3", "high:music/second.wav played 3"};

  SoundServer server;
  ASSERT_TRUE(server.running()) << server.startError();
  Environment on_server = server.clientEnvironment();
  on_server.unset(tokbell::audio::kSinkEnvironmentVariable);
  EXPECT_EQ(playOnDefaultOutput(bundle, on_server, played), played_three_times) << "on the sound server";

  Environment no_output;
  no_output.unset(tokbell::audio::kSinkEnvironmentVariable)
      .set("PULSE_SERVER", "unix:" + (bundle.path() / "no-server").string())
      .set("ALSA_CONFIG_PATH", (bundle.path() / "no-alsa.conf").string());
  EXPECT_EQ(playOnDefaultOutput(bundle, no_output, played), played_three_times) << "without any output";

  Environment unusable;
  unusable.set(tokbell::audio::kSinkEnvironmentVariable, "nosuchsinkelement sync=true");
  const auto refused = playOnDefaultOutput(bundle, unusable, {"low:music/short.wav"});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rfind("low:music/short.wav failed: cannot make the sink", 0), 0u) << refused[0];
}

}  // namespace
