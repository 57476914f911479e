// The library half of the audio facility against a recorder on the messenger: what it sends, and what its
// futures report.
#include "plugins/audio/library/audio_player.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/method_codec.h"
#include "tests/support/channel_recorder.h"
#include "toolkit/testing/headless_host.h"

namespace {

using nlohmann::json;
using tokbell::AudioPlayer;
using tokbell::OutputLatency;
using tokbell::PlaybackState;
using tokbell::ReleaseMode;
using tokbell::SoundRole;
namespace protocol = tokbell::audio_protocol;

class AudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder.attach(host.messenger(), protocol::kChannel); }

  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const auto& c : recorder.calls) lines.push_back(c.method + " " + c.args.dump());
    return lines;
  }

  // The outcome of `future` once the loop has run: "ok" or the error text.
  template <class T>
  std::string outcome(const tk::Future<T>& future) {
    std::string seen = "pending";
    future.listen([&](const tk::Result<T>& r) { seen = r.ok() ? "ok" : r.error().message; });
    host.loop().runPending();
    return seen;
  }

  // Before the host, which answers what is still in flight as it goes.
  // Stands in for the native plugin; answers success unless a test tells it otherwise.
  tbtest::ChannelRecorder recorder;
  tk::testing::HeadlessHost host;
};

std::string call(const std::string& method, const std::string& id, json extra = json::object()) {
  extra[protocol::key::kPlayerId] = id;
  return method + " " + extra.dump();
}

// Checks that the tap controller's sequence reaches the plugin in the order made, each call naming its
// player, and only as later events.
TEST_F(AudioPlayerTest, SendsEachCommandInOrderNamingItsPlayer) {
  AudioPlayer tap;
  AudioPlayer mantra(OutputLatency::high, SoundRole::music);
  tap.setSource("music/tokbell.mp3");
  mantra.setSource("music/the_great_compassion_mantra.mp3");
  mantra.setReleaseMode(ReleaseMode::loop);
  tap.resume();
  mantra.resume();
  tap.resume();
  tap.setReleaseMode(ReleaseMode::once);
  tap.stop();
  mantra.stop();
  EXPECT_TRUE(recorder.calls.empty()) << "nothing is delivered inside the calls";

  host.loop().runPending();
  const std::string t = tap.id(), m = mantra.id();
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        call("create", t, {{"latency", "low"}, {"role", "event"}}),
                        call("create", m, {{"latency", "high"}, {"role", "music"}}),
                        call("setSource", t, {{"path", "music/tokbell.mp3"}}),
                        call("setSource", m, {{"path", "music/the_great_compassion_mantra.mp3"}}),
                        call("setReleaseMode", m, {{"mode", "loop"}}),
                        call("resume", t),
                        call("resume", m),
                        call("resume", t),
                        call("setReleaseMode", t, {{"mode", "once"}}),
                        call("stop", t),
                        call("stop", m),
                    }));
}

// Checks that every player gets an id of its own, and a moved player keeps its id.
TEST_F(AudioPlayerTest, EachPlayerHasItsOwnId) {
  AudioPlayer a, b, c;
  EXPECT_FALSE(a.id().empty());
  EXPECT_NE(a.id(), b.id());
  EXPECT_NE(b.id(), c.id());
  EXPECT_NE(a.id(), c.id());

  const std::string id = a.id();
  AudioPlayer moved(std::move(a));
  EXPECT_EQ(moved.id(), id);
  moved.resume();
  host.loop().runPending();
  EXPECT_EQ(sent().back(), call("resume", id));
}

// Checks that the plugin's player goes with its owner: destroying a player or assigning over it releases
// the one it holds, once; a moved-from or released player releases nothing more.
TEST_F(AudioPlayerTest, APlayerReleasesThePluginsPlayerItHolds) {
  std::string kept, replaced, released;
  {
    AudioPlayer first;
    kept = first.id();
    AudioPlayer second;
    replaced = second.id();
    second = std::move(first);  // `first` is moved from; `second`'s own player goes
    AudioPlayer third;
    released = third.id();
    third.release();
    host.loop().runPending();
    EXPECT_EQ(
        sent(),
        (std::vector<std::string>{
            call("create", kept, {{"latency", "low"}, {"role", "event"}}),
            call("create", replaced, {{"latency", "low"}, {"role", "event"}}), call("dispose", replaced),
            call("create", released, {{"latency", "low"}, {"role", "event"}}), call("dispose", released)}));
    recorder.calls.clear();
  }
  host.loop().runPending();
  EXPECT_EQ(sent(), std::vector<std::string>{call("dispose", kept)}) << "only the player still held";
}

// Checks that a release nobody waits for still reports its failure on standard error.
TEST_F(AudioPlayerTest, AFailedReleaseOnDestructionIsReported) {
  recorder.replies["dispose"] = tb::codec::encodeError("no audio player p");
  std::string id;
  {
    AudioPlayer player;
    id = player.id();
  }
  ::testing::internal::CaptureStderr();
  host.loop().runPending();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tokbell: cannot release the audio player " + id + ": no audio player p\n");
}

struct AnswerCase {
  const char* method;
  std::string error;  // the plugin's error, or empty for success
};

// Checks that each command's future reports the plugin's answer: success, or its error text.
TEST_F(AudioPlayerTest, FuturesCarryThePluginsAnswer) {
  const AnswerCase cases[] = {
      {"setSource", ""},      {"setSource", "no sound file at x"},
      {"setReleaseMode", ""}, {"setReleaseMode", "bad mode"},
      {"resume", ""},         {"resume", "no sound is set"},
      {"stop", ""},           {"stop", "cannot stop"},
      {"dispose", ""},        {"dispose", "no audio player p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " answered with \"" + c.error + "\"");
    recorder.replies.clear();
    if (!c.error.empty()) recorder.replies[c.method] = tb::codec::encodeError(c.error);
    AudioPlayer player;
    tk::Future<void> future = std::string(c.method) == "setSource" ? player.setSource("music/a.mp3")
                              : std::string(c.method) == "setReleaseMode"
                                  ? player.setReleaseMode(ReleaseMode::loop)
                              : std::string(c.method) == "resume" ? player.resume()
                              : std::string(c.method) == "stop"   ? player.stop()
                                                                  : player.release();
    EXPECT_EQ(outcome(future), c.error.empty() ? "ok" : c.error);
    EXPECT_EQ(recorder.calls.back().method, c.method);
  }
}

// Checks that a failed create is reported through created(), and later commands still go out.
TEST_F(AudioPlayerTest, FailedCreateIsReported) {
  recorder.replies["create"] = tb::codec::encodeError("the audio player exists already");
  AudioPlayer player;
  EXPECT_EQ(outcome(player.created()), "the audio player exists already");
  recorder.replies.clear();
  AudioPlayer fine;
  EXPECT_EQ(outcome(fine.created()), "ok");
}

// Checks that without the native plugin every command fails instead of staying pending.
TEST_F(AudioPlayerTest, WithoutThePluginCommandsFail) {
  tb_messenger_set_message_handler_on_channel(host.messenger(), protocol::kChannel, nullptr, nullptr,
                                              nullptr);
  AudioPlayer player;
  EXPECT_EQ(outcome(player.created()), "no plugin answers channel tokbell/audio");
  EXPECT_EQ(outcome(player.setSource("music/tokbell.mp3")), "no plugin answers channel tokbell/audio");
  EXPECT_EQ(outcome(player.resume()), "no plugin answers channel tokbell/audio");
  EXPECT_EQ(outcome(player.state()), "no plugin answers channel tokbell/audio");
}

struct StateCase {
  json answer;
  std::optional<PlaybackState> expected;  // nothing: the future fails
};

// Checks that state() reads each state the plugin reports, and fails on an answer it cannot read.
TEST_F(AudioPlayerTest, StateReadsThePluginsAnswer) {
  const StateCase cases[] = {
      {{{"state", "empty"}, {"mode", "once"}}, PlaybackState::empty},
      {{{"state", "loading"}, {"mode", "once"}}, PlaybackState::loading},
      {{{"state", "stopped"}, {"mode", "loop"}}, PlaybackState::stopped},
      {{{"state", "playing"}, {"mode", "loop"}}, PlaybackState::playing},
      {{{"state", "completed"}, {"mode", "once"}}, PlaybackState::completed},
      {{{"state", "failed"}, {"mode", "once"}, {"error", "no sound file at x"}}, PlaybackState::failed},
      {{{"state", "paused"}}, std::nullopt},
      {{{"state", 3}}, std::nullopt},
      {json::array(), std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    recorder.replies["getState"] = tb::codec::encodeSuccess(c.answer);
    AudioPlayer player;
    std::optional<PlaybackState> read;
    std::string failure;
    player.state().listen([&](const tk::Result<PlaybackState>& r) {
      if (r.ok())
        read = r.value();
      else
        failure = r.error().message;
    });
    host.loop().runPending();
    EXPECT_EQ(read, c.expected);
    if (!c.expected) {
      EXPECT_NE(failure.find("malformed audio state"), std::string::npos) << failure;
    }
    EXPECT_EQ(sent().back(), call("getState", player.id()));
  }
}

}  // namespace
