// Audio: from the press on the woodblock to the knock heard at the sink, for the real program, and for a
// plain playbin of the same knock started at the same moments, on PulseAudio and on PipeWire.
//
// Each trial starts tokbell on an X server of its own (several run at once, so that trials of the same
// start delay overlap in time), waits the delay after its home screen is complete, and presses the woodblock
// through XTest: the first tap of that start. A playbin of the knock is started from nothing a moment later.
// The sink's monitor is recorded; an onset is the time from the X event (or the playbin's start) to the
// first sound, less the monitor's own delay, measured with reference tones first. Prints medians and 95th
// percentiles; never fails on them.
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/audio_bench.h"
#include "tests/plugins/audio/support/monitor_delay.h"
#include "tests/plugins/audio/support/monitor_recording.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/shell/support/bundle_copy.h"
#include "tests/shell/support/home_window.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/display_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using tbtest::audio::MonitorRecording;
using tbtest::audio::SoundServer;
using tbtest::audio::SoundServerKind;

constexpr int kTrials = 10;
constexpr gint64 kMs = 1000;
// Between two trials' taps: the knock, the playbin's knock after it, and their tails.
constexpr gint64 kTrialSpacing = 1500 * kMs;
constexpr gint64 kPlaybinAfterTap = 700 * kMs;

// One tokbell on an X server of its own.
struct Instance {
  tbtest::XvfbServer xvfb;
  tbtest::TestHome home;
  std::unique_ptr<tbtest::XConnection> x;
  std::unique_ptr<tbtest::ChildProcess> app;
  std::unique_ptr<tbtest::HomeWindow> window;
  gint64 complete = 0;  // when its home screen was first complete
};

struct Onsets {
  std::vector<double> tokbell_ms;
  std::vector<double> playbin_ms;
};

gint64 pressAt(Instance& instance, std::pair<int, int> where) {
  instance.x->movePointer(where.first, where.second);
  const gint64 sent = g_get_monotonic_time();
  instance.x->pressButton(1);
  const gint64 arrived = g_get_monotonic_time();
  instance.x->releaseButton(1);
  return (sent + arrived) / 2;
}

void sleepUntil(gint64 moment) {
  const gint64 now = g_get_monotonic_time();
  if (moment > now) std::this_thread::sleep_for(std::chrono::microseconds(moment - now));
}

std::optional<double> onsetAfter(const MonitorRecording& monitor, gint64 delay, gint64 since) {
  tbtest::waitUntil([&] { return monitor.recordedUntil() > since + delay + 1000 * kMs; });
  const auto sound = monitor.soundAfter(since + delay);
  if (!sound || *sound - delay - since > 1000 * kMs) return std::nullopt;
  return double(*sound - delay - since) / kMs;
}

Onsets measure(const SoundServer& server, const MonitorRecording& monitor, gint64 monitor_delay,
               const tbtest::BundleCopy& bundle, gint64 start_delay) {
  Onsets onsets;
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < kTrials; ++i) {
    auto instance = std::make_unique<Instance>();
    if (!instance->xvfb.started()) continue;
    instance->x = std::make_unique<tbtest::XConnection>(instance->xvfb.display());
    tbtest::Environment environment = tbtest::x11Environment(instance->home, instance->xvfb);
    environment.set("PULSE_SERVER", server.address());
    instance->app = tbtest::launch(bundle.executable(), {}, environment, instance->home, "tokbell");
    const auto windows = instance->x->waitForWindowsOf(*instance->app);
    if (windows.size() != 1) continue;
    instance->window = std::make_unique<tbtest::HomeWindow>(*instance->x, windows.front());
    if (!tbtest::waitUntil([&] { return instance->window->complete(); })) continue;
    instance->complete = g_get_monotonic_time();
    instances.push_back(std::move(instance));
  }
  gint64 last_tap = 0;
  tbbench::audio::PlainPlaybin playbin(tbbench::audio::knockFile());
  for (auto& instance : instances) {
    const gint64 due = std::max(instance->complete + start_delay, last_tap + kTrialSpacing);
    sleepUntil(due);
    last_tap = pressAt(*instance, instance->window->woodblock());
    sleepUntil(last_tap + kPlaybinAfterTap);
    const gint64 started = g_get_monotonic_time();
    playbin.play();
    if (auto onset = onsetAfter(monitor, monitor_delay, last_tap)) onsets.tokbell_ms.push_back(*onset);
    if (auto onset = onsetAfter(monitor, monitor_delay, started)) onsets.playbin_ms.push_back(*onset);
    playbin.waitForEndAndRewind();
    playbin.close();
  }
  return onsets;
}

void print(const char* server, gint64 start_delay, const char* who, const std::vector<double>& ms) {
  const auto spread = tbbench::audio::spreadOf(ms);
  std::printf(
      "%-10s first tap %5.1f s after start  %-8s press -> onset  median %7.1f ms  p95 %7.1f ms  (%zu)\n",
      server, double(start_delay) / 1e6, who, spread.median, spread.p95, spread.count);
}

}  // namespace

int main() {
  for (SoundServerKind kind : {SoundServerKind::pulseaudio, SoundServerKind::pipewire}) {
    auto server = tbbench::audio::startServer(kind, "knock onset");
    if (!server) continue;
    MonitorRecording monitor(SoundServer::monitorName());
    tbtest::waitUntil([&] { return monitor.recordedUntil() > 0; });
    const auto delay = tbtest::audio::measureMonitorDelay(monitor);
    if (!delay) {
      std::printf("knock onset: no reference tone heard on %s\n", tbtest::audio::toText(kind));
      continue;
    }
    std::printf("%s: the monitor's own delay %.1f ms\n", tbtest::audio::toText(kind), double(*delay) / kMs);
    // The real knock; the chant too quiet to hear, so that it does not cover the knocks of later trials.
    tbtest::TempDir sounds("tokbell-bench-sounds");
    const auto wav = sounds.path() / "quiet.wav";
    const auto mp3 = sounds.path() / "quiet.mp3";
    tbtest::audio::writeAsset(sounds.path(), "../quiet.wav", tbtest::audio::sineWave(1500ms, 220, 0.005));
    tbtest::audio::encodeGaplessMp3(wav, 1500 * tbtest::audio::kTestSampleRate / 1000, mp3);
    tbtest::BundleCopy bundle(TOKBELL_BUNDLE_DIR,
                              {{"data/assets/" + std::string(tbbench::audio::kChant), mp3}});
    for (gint64 start_delay : {500 * kMs, 10000 * kMs, 30000 * kMs}) {
      const Onsets onsets = measure(*server, monitor, *delay, bundle, start_delay);
      print(tbtest::audio::toText(kind), start_delay, "tokbell", onsets.tokbell_ms);
      print(tbtest::audio::toText(kind), start_delay, "playbin", onsets.playbin_ms);
    }
  }
  return 0;
}
