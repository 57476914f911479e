// The real program's sound where the user hears it: a private sound server (PulseAudio, and PipeWire as
// Debian 12's desktops run it) records its sink's monitor while the test presses the woodblock and the
// buttons through XTest. An onset is the time from the press to the first sound at the sink, the monitor's
// own delay (measured with a reference tone) taken off.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/plugins/audio/support/monitor_delay.h"
#include "tests/plugins/audio/support/monitor_recording.h"
#include "tests/plugins/audio/support/sound_server.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/shell/support/bundle_copy.h"
#include "tests/shell/support/home_window.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

using namespace std::chrono_literals;
using audio::MonitorRecording;
using audio::SoundServer;
using audio::SoundServerKind;

constexpr gint64 kMs = 1000;
constexpr const char* kMantraInBundle = "data/assets/music/the_great_compassion_mantra.mp3";

// What the test's bundle plays as the mantra: too quiet to hear (so that each knock starts from
// silence), or a plain tone that loops every 1.5 seconds; an MP3 whose header gives its encoder's padding,
// like the real one.
enum class Mantra { inaudible, tone };

class SoundWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  virtual SoundServerKind serverKind() const = 0;

  void SetUp() override {
    server_ = std::make_unique<SoundServer>(serverKind());
    ASSERT_TRUE(server_->running()) << server_->startError();
    ASSERT_TRUE(xvfb_.started()) << "the test needs its own X server: " << xvfb_.error();
    x_ = std::make_unique<XConnection>(xvfb_.display());
    ASSERT_TRUE(x_->connected());
    recordMonitor();
  }

  // Records the sink's monitor and measures its delay, again after the server was restarted.
  void recordMonitor() {
    monitor_ = std::make_unique<MonitorRecording>(SoundServer::monitorName());
    ASSERT_TRUE(waitUntil([&] { return monitor_->recordedUntil() > 0; })) << "the monitor records nothing";
    const auto delay = audio::measureMonitorDelay(*monitor_);
    ASSERT_TRUE(delay.has_value()) << "no reference tone was heard at the monitor";
    monitor_delay_ = *delay;
  }

  // Starts tokbell from a bundle of the test's own with `mantra`, and waits for its complete home screen.
  void startTokbell(Mantra mantra, Environment environment) {
    const auto wav = sounds_.path() / "mantra.wav";
    const auto mp3 = sounds_.path() / "mantra.mp3";
    audio::writeAsset(
        sounds_.path(), "../mantra.wav",
        mantra == Mantra::tone ? audio::sineWave(1500ms, 330) : audio::sineWave(1500ms, 220, 0.005));
    ASSERT_TRUE(audio::encodeGaplessMp3(wav, 1500 * audio::kTestSampleRate / 1000, mp3)) << "no MP3 encoder";
    bundle_ = std::make_unique<BundleCopy>(
        TB_BUNDLE_DIR, std::map<std::filesystem::path, std::filesystem::path>{{kMantraInBundle, mp3}});
    app_ = launch(bundle_->executable(), {}, std::move(environment), home_, "tokbell");
    ASSERT_TRUE(app_->started()) << app_->startError();
    const std::vector<Window> windows = x_->waitForWindowsOf(*app_);
    ASSERT_EQ(windows.size(), 1u) << app_->standardError();
    window_ = std::make_unique<HomeWindow>(*x_, windows.front());
    ASSERT_TRUE(waitUntil([&] { return window_->complete(); })) << "the home screen was never complete";
  }
  void startTokbell(Mantra mantra) { startTokbell(mantra, withServer(x11Environment(home_, xvfb_))); }

  Environment withServer(Environment environment) const {
    for (const auto& entry : server_->clientEnvironment().entries()) {
      const auto equals = entry.find('=');
      if (equals != std::string::npos) environment.set(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return environment;
  }

  // Presses and releases at `where`; returns when the press was made (between sending and its arrival).
  gint64 press(std::pair<int, int> where) {
    x_->movePointer(where.first, where.second);
    const gint64 sent = g_get_monotonic_time();
    x_->pressButton(1);
    const gint64 arrived = g_get_monotonic_time();
    x_->releaseButton(1);
    return (sent + arrived) / 2;
  }
  gint64 tap() { return press(window_->woodblock()); }
  gint64 press(HomeButton button) { return press(window_->button(button)); }

  // How many bounces of the woodblock the program has drawn to their end.
  std::size_t bounceEnds() const {
    const auto lines = app_->outputLines();
    return std::size_t(std::count(lines.begin(), lines.end(), "触发了。。。。"));
  }

  // The sink's time of what the monitor recorded at `recorded`.
  gint64 atSink(gint64 recorded) const { return recorded - monitor_delay_; }
  // From `since` to the first sound at the sink after it; the wait ends with the limit when none comes.
  gint64 onsetAfter(gint64 since) {
    waitUntil([&] { return monitor_->soundAfter(since).has_value(); });
    const auto sound = monitor_->soundAfter(since);
    return sound ? atSink(*sound) - since : G_MAXINT64;
  }
  // Waits until the monitor has recorded up to `moment` (at the sink).
  void recordUntil(gint64 moment) {
    waitUntil([&] { return atSink(monitor_->recordedUntil()) >= moment; });
  }
  void waitFor(std::chrono::milliseconds length) {
    const gint64 until = g_get_monotonic_time() + length.count() * kMs;
    recordUntil(until);
  }

  TestHome home_;
  XvfbServer xvfb_;
  TempDir sounds_{"tokbell-sounds"};
  std::unique_ptr<SoundServer> server_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<MonitorRecording> monitor_;
  gint64 monitor_delay_ = 0;
  std::unique_ptr<BundleCopy> bundle_;
  std::unique_ptr<ChildProcess> app_;
  std::unique_ptr<HomeWindow> window_;
};

std::string serverName(SoundServerKind kind) {
  return audio::toText(kind);
}

class SoundTest : public SoundWindowTest, public ::testing::WithParamInterface<SoundServerKind> {
 protected:
  SoundServerKind serverKind() const override { return GetParam(); }
};

class FirstTapTest : public SoundWindowTest,
                     public ::testing::WithParamInterface<std::tuple<SoundServerKind, int>> {
 protected:
  SoundServerKind serverKind() const override { return std::get<0>(GetParam()); }
};

// Checks that the first tap knocks at once however long the window stood before it: a player whose output
// kept a clock from the start-up stays silent for about as long as the program has been open.
TEST_P(FirstTapTest, FirstTapKnocksAtOnce) {
  const int wait_ms = std::get<1>(GetParam());
  startTokbell(Mantra::inaudible);
  // The wait is the case itself: the user looks at the window before the first tap.
  waitFor(std::chrono::milliseconds(wait_ms));
  const gint64 onset = onsetAfter(tap());
  std::printf("first tap %d ms after start (%s): onset %.1f ms\n", wait_ms, serverName(serverKind()).c_str(),
              double(onset) / kMs);
  // Correct is tens of milliseconds; a stale clock adds the whole wait (and the start-up before it).
  EXPECT_LT(onset, std::max<gint64>(300 * kMs, wait_ms * kMs / 2)) << "onset " << onset / kMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Servers, FirstTapTest,
                         ::testing::Combine(::testing::Values(SoundServerKind::pulseaudio,
                                                              SoundServerKind::pipewire),
                                            ::testing::Values(500, 10000, 30000)),
                         [](const auto& tested) {
                           return serverName(std::get<0>(tested.param)) + "_after_" +
                                  std::to_string(std::get<1>(tested.param)) + "ms";
                         });

// Checks that ten taps 300 ms apart give ten knocks, each starting just after its tap.
TEST_P(SoundTest, TenTapsGiveTenKnocks) {
  // Each knock opens a stream, which PipeWire links in 40 to 160 ms on a loaded machine: with the 200 ms
  // knock, the next tap 300 ms on may fall within it, where by design it adds no knock.
  if (serverKind() == SoundServerKind::pipewire) GTEST_SKIP() << "a stream opens too slowly on PipeWire";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the sanitizers a knock and its stream take longer than the taps' 300 ms";
#endif
  startTokbell(Mantra::inaudible);
  std::vector<gint64> taps;
  for (int i = 0; i < 10; ++i) {
    if (i > 0)
      std::this_thread::sleep_until(
          std::chrono::steady_clock::time_point(std::chrono::microseconds(taps.back() + 300 * kMs)));
    taps.push_back(tap());
  }
  recordUntil(taps.back() + 1000 * kMs);
  const auto onsets =
      monitor_->onsets(taps.front() + monitor_delay_, taps.back() + 1000 * kMs + monitor_delay_, 20ms);
  ASSERT_EQ(onsets.size(), taps.size()) << "knocks heard for ten taps";
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const gint64 onset = atSink(onsets[i]) - taps[i];
    // The monitor's delay is known to a few milliseconds.
    EXPECT_GT(onset, -20 * kMs) << "knock " << i << " before its tap";
    EXPECT_LT(onset, 250 * kMs) << "knock " << i << " " << onset / kMs << " ms after its tap";
  }
}

// Checks that the first tap starts the mantra and that it loops on without a silence at its loop point.
TEST_P(SoundTest, MantraStartsWithTheFirstTapAndLoopsWithoutAGap) {
  startTokbell(Mantra::tone);
  const gint64 tapped = tap();
  const gint64 onset = onsetAfter(tapped);
  ASSERT_LT(onset, 1000 * kMs) << "nothing sounded after the first tap";
  // Two loop points: the tone is 1.5 s long.
  const gint64 from = tapped + onset;
  recordUntil(from + 3600 * kMs);
  const int gap =
      monitor_->longestSilence(from + monitor_delay_ + 50 * kMs, from + monitor_delay_ + 3600 * kMs);
  std::printf("mantra loop (%s): longest silence %d ms\n", serverName(serverKind()).c_str(), gap);
  EXPECT_LE(gap, 20) << "the mantra fell silent at its loop point";
}

// Checks that opening the about screen leaves a playing mantra playing.
TEST_P(SoundTest, AboutScreenLeavesTheMantraPlaying) {
  startTokbell(Mantra::tone);
  const gint64 tapped = tap();
  const gint64 onset = onsetAfter(tapped);
  ASSERT_LT(onset, 1000 * kMs);
  waitFor(300ms);
  const gint64 opened = press(HomeButton::about);
  recordUntil(opened + 2000 * kMs);
  const int gap = monitor_->longestSilence(tapped + onset + monitor_delay_ + 50 * kMs,
                                           opened + monitor_delay_ + 2000 * kMs);
  EXPECT_LE(gap, 20) << "the mantra stopped while the about screen opened";
}

// Checks that switching sound off silences the output at once, and that after switching it on again the
// next tap sounds again.
TEST_P(SoundTest, SoundOffSilencesAndTheNextTapAfterSoundOnKnocks) {
  startTokbell(Mantra::tone);
  ASSERT_LT(onsetAfter(tap()), 1000 * kMs);
  waitFor(500ms);
  const gint64 off = press(HomeButton::sound);
  waitUntil([&] { return monitor_->silenceAfter(off, 300ms).has_value(); });
  const auto silent = monitor_->silenceAfter(off, 300ms);
  ASSERT_TRUE(silent.has_value()) << "the sound went on";
  const gint64 silenced = atSink(*silent) - off;
  std::printf("sound off (%s): silent after %.1f ms\n", serverName(serverKind()).c_str(),
              double(silenced) / kMs);
  EXPECT_LT(silenced, 500 * kMs);

  const gint64 on = press(HomeButton::sound);
  waitFor(500ms);
  EXPECT_FALSE(monitor_->soundAfter(on + monitor_delay_).has_value()) << "switching sound on starts nothing";
  EXPECT_LT(onsetAfter(tap()), 1000 * kMs) << "the next tap sounds again";
}

// Checks that auto-tap knocks every two seconds, the first two seconds after it was switched on.
TEST_P(SoundTest, AutoTapKnocksEveryTwoSeconds) {
  startTokbell(Mantra::inaudible);
  const gint64 on = press(HomeButton::autoTap);
  recordUntil(on + 7500 * kMs);
  const auto onsets = monitor_->onsets(on + monitor_delay_, on + monitor_delay_ + 7500 * kMs, 100ms);
  ASSERT_EQ(onsets.size(), 3u) << "knocks in the 7.5 s after auto-tap was switched on";
  // The first comes a period after the press, plus the press's handling and the knock's start.
  EXPECT_GE(atSink(onsets[0]) - on, 1600 * kMs);
  EXPECT_LT(atSink(onsets[0]) - on, 3000 * kMs);
  for (std::size_t i = 1; i < onsets.size(); ++i)
    EXPECT_NEAR(double(onsets[i] - onsets[i - 1]), 2000.0 * kMs, 400.0 * kMs) << "knock " << i;
}

// The lines of tokbell's standard error that say sound cannot be played.
std::vector<std::string> soundComplaints(const ChildProcess& app) {
  std::vector<std::string> found;
  for (const std::string& line : splitLines(app.standardError()))
    if (line.rfind("tokbell: cannot play sound", 0) == 0) found.push_back(line);
  return found;
}

// Checks that after the sound server went away and came back the next tap knocks again, and that the
// outage is at most one line on standard error, however many taps fell into it.
TEST_P(SoundTest, TheNextTapAfterTheServerCameBackKnocks) {
  startTokbell(Mantra::inaudible);
  ASSERT_LT(onsetAfter(tap()), 1000 * kMs);
  waitFor(500ms);
  monitor_.reset();
  server_->stop();
  for (int i = 0; i < 3; ++i) {
    tap();
    std::this_thread::sleep_for(300ms);  // taps of a user who hears nothing
  }
  ASSERT_TRUE(server_->start()) << server_->startError();
  recordMonitor();
  const gint64 onset = onsetAfter(tap());
  std::printf("first tap after the server came back (%s): onset %.1f ms\n", serverName(serverKind()).c_str(),
              double(onset) / kMs);
  EXPECT_LT(onset, 1000 * kMs) << "no knock after the server came back";
  EXPECT_LE(soundComplaints(*app_).size(), 1u) << app_->standardError();
  EXPECT_TRUE(app_->running());
}

// Checks that a chant the sound server's restart cut off comes back with the next tap after the server is
// back, without switching sound off and on.
TEST_P(SoundTest, TheChantComesBackWithTheNextTapAfterARestart) {
  startTokbell(Mantra::tone);
  ASSERT_LT(onsetAfter(tap()), 1000 * kMs);
  waitFor(500ms);
  monitor_.reset();
  server_->stop();
  ASSERT_TRUE(server_->start()) << server_->startError();
  // Nothing sounds until the user taps: the reference tones are heard alone.
  recordMonitor();
  const gint64 tapped = tap();
  const gint64 onset = onsetAfter(tapped);
  ASSERT_LT(onset, 1000 * kMs) << "no knock after the server came back";
  // The knock is over within the first second; the chant goes on after it.
  const gint64 from = tapped + onset + monitor_delay_;
  recordUntil(tapped + onset + 3000 * kMs);
  const auto silence = monitor_->silenceAfter(from, 300ms);
  EXPECT_FALSE(silence && *silence < from + 3000 * kMs)
      << "silent " << (*silence - from) / kMs << " ms after the knock: the chant did not come back";
}

// Checks that the window goes on answering and drawing while the sound server hangs (it takes connections
// but answers nothing), whatever the user presses: starting or stopping a stream must not wait for the
// server on the UI thread. Once the server answers again, the next tap knocks.
TEST_P(SoundTest, TheWindowAnswersWhileTheServerHangs) {
  startTokbell(Mantra::inaudible);
  ASSERT_LT(onsetAfter(tap()), 1000 * kMs);
  waitFor(300ms);
  monitor_.reset();  // a client of the server too, and the test's own
  server_->freeze();
  const std::pair<const char*, std::function<void()>> presses[] = {
      {"a tap", [&] { tap(); }},
      {"sound off", [&] { press(HomeButton::sound); }},
      {"sound on", [&] { press(HomeButton::sound); }},
      {"a tap after sound on", [&] { tap(); }},
      {"another tap", [&] { tap(); }},
  };
  for (const auto& [name, act] : presses) {
    SCOPED_TRACE(name);
    const std::size_t bounces = bounceEnds();
    act();
    // A window that waits for the server answers nothing until the server does.
    EXPECT_TRUE(x_->answersPing(window_->window(), 5s)) << "the window stopped answering";
    if (std::string(name).find("tap") != std::string::npos) {
      EXPECT_TRUE(waitUntil([&] { return bounceEnds() > bounces; })) << "the bounce was not drawn to its end";
    }
  }
  server_->thaw();
  // What the taps asked for while the server hung plays out first: a knock of theirs among the reference
  // tones would be taken for one and put the monitor's delay off.
  monitor_ = std::make_unique<MonitorRecording>(SoundServer::monitorName());
  const gint64 thawed = g_get_monotonic_time();
  ASSERT_TRUE(waitUntil([&] { return monitor_->silenceAfter(thawed, 1000ms).has_value(); }));
  recordMonitor();
  EXPECT_LT(onsetAfter(tap()), 1000 * kMs) << "no knock once the server answered again";
  EXPECT_TRUE(app_->running());
}

// Checks that without a sound server or sound card the program runs on, silently, and says so once.
TEST_P(SoundTest, WithoutAnyOutputItRunsSilentlyAndSaysSoOnce) {
  Environment environment = x11Environment(home_, xvfb_);
  environment.set("PULSE_SERVER", "unix:" + (sounds_.path() / "no-server").string())
      .set("ALSA_CONFIG_PATH", (sounds_.path() / "no-alsa.conf").string());
  startTokbell(Mantra::inaudible, environment);
  for (int i = 0; i < 3; ++i) {
    tap();
    std::this_thread::sleep_for(300ms);
  }
  // The store's answer to the last tap shows the program went on: the taps were counted.
  EXPECT_TRUE(app_->waitWhileRunning([&] { return soundComplaints(*app_).size() == 1; }))
      << app_->standardError();
  EXPECT_TRUE(app_->running());
  EXPECT_EQ(soundComplaints(*app_).size(), 1u) << app_->standardError();
}

// The properties of each stream on the server, as "name" -> "value", one map per stream.
std::vector<std::map<std::string, std::string>> streamProperties(const Environment& environment) {
  std::vector<std::map<std::string, std::string>> streams;
  for (const std::string& line :
       splitLines(runCommand({"pactl", "list", "sink-inputs"}, environment).output)) {
    if (line.rfind("Sink Input #", 0) == 0) streams.emplace_back();
    const auto equals = line.find(" = \"");
    if (streams.empty() || equals == std::string::npos || line.size() < equals + 5) continue;
    const auto start = line.find_first_not_of('\t');
    streams.back()[line.substr(start, equals - start)] = line.substr(equals + 4, line.size() - equals - 5);
  }
  return streams;
}

// Checks that the knock's and the mantra's streams say on the server which application plays them, with
// its icon, what each sound is called, and the role each plays.
TEST_P(SoundTest, StreamsSayWhoTheyAre) {
  startTokbell(Mantra::tone);
  ASSERT_LT(onsetAfter(tap()), 1000 * kMs);
  const Environment client = server_->clientEnvironment();
  // A knock's stream is there while it sounds, and the sink may open a passing stream of its own to learn
  // the server's formats ("pulsesink probe"): streams are told apart by their sound's name, and the user
  // taps again while the knock's was not seen.
  std::map<std::string, std::map<std::string, std::string>> by_name;
  int looks = 0;
  ASSERT_TRUE(waitUntil([&] {
    for (auto& stream : streamProperties(client)) by_name[stream["media.name"]] = stream;
    if (!by_name.count("tokbell.mp3") && ++looks % 10 == 0) tap();
    return by_name.count("tokbell.mp3") && by_name.count("the_great_compassion_mantra.mp3");
  }));
  for (auto [name, role] :
       {std::pair{"tokbell.mp3", "event"}, std::pair{"the_great_compassion_mantra.mp3", "music"}}) {
    SCOPED_TRACE(name);
    auto& stream = by_name[name];
    EXPECT_EQ(stream["application.name"], "Tokbell");
    EXPECT_EQ(stream["application.icon_name"], "com.quorrel.tokbell");
    EXPECT_EQ(stream["media.role"], role);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundTest,
                         ::testing::Values(SoundServerKind::pulseaudio, SoundServerKind::pipewire),
                         [](const auto& tested) { return serverName(tested.param); });

}  // namespace
}  // namespace tbtest
