// Audio: time from a resume of the prerolled knock to its first buffer reaching the sink, median and p99.
//
// The knock is the app's own (assets/music/tokbell.mp3 of the source tree) when present, else a generated
// tone. The sink is a real-time fake sink, so the figures are the plugin's share of the delay: the message,
// the state change and the first buffer; a device adds its own buffer (20 ms by the plugin's settings).
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/audio/audio_bench.h"
#include "engine/codec/method_codec.h"
#include "plugins/audio/audio_protocol.h"
#include "tests/plugins/audio/support/audio_rig.h"
#include "tests/plugins/audio/support/sink_tap.h"
#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
namespace audio_testing = tbtest::audio;
namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;

constexpr const char* kKnock = "knock";

// One player with the knock loaded, on the real GLib loop and a tapped sink.
struct KnockBench {
  tbtest::TempDir generated{"tokbell-bench-audio"};
  std::filesystem::path bundle_dir;
  std::string sound = tbbench::audio::kKnock;
  std::unique_ptr<audio_testing::SinkTap> tap;
  std::unique_ptr<audio_testing::AudioRig> rig;

  KnockBench() {
    gst_init(nullptr, nullptr);
    bundle_dir = tbbench::audio::sourceBundle();
    if (!std::filesystem::exists(bundle_dir / "assets" / sound)) {
      sound = "music/knock.wav";
      audio_testing::writeAsset(generated.path(), sound, audio_testing::sineWave(200ms));
      bundle_dir = generated.path();
    }
    tap = std::make_unique<audio_testing::SinkTap>();
    rig = std::make_unique<audio_testing::AudioRig>(bundle_dir, std::string(audio_testing::kTappedSink));
    rig->callPlayer(method::kCreate, kKnock);
    auto loaded = rig->callPlayer(method::kSetSource, kKnock, {{key::kPath, sound}});
    ok = loaded && loaded->ok;
  }

  // Sends a resume and waits for the next rendered buffer; the delay in microseconds, or -1.
  double timedResume() {
    const std::size_t before = tap->renderedCount(kKnock);
    const std::string call = tb::codec::encodeCall({method::kResume, {{key::kPlayerId, kKnock}}});
    const gint64 sent = g_get_monotonic_time();
    rig->sendBytes(call, nullptr);
    if (!tbtest::spinUntil([&] { return tap->renderedCount(kKnock) > before; })) return -1;
    return double(tap->rendered(kKnock)[before].arrived_us - sent);
  }

  // Times one resume as the iteration's time and keeps it in `samples`; false (the run skipped) when no
  // buffer came.
  bool timeIteration(benchmark::State& state, std::vector<double>& samples) {
    const double us = timedResume();
    if (us < 0) {
      state.SkipWithError("no buffer reached the sink");
      return false;
    }
    state.SetIterationTime(us / 1e6);
    samples.push_back(us);
    return true;
  }

  // Waits until the knock has played to its end.
  void awaitEnd() { rig->waitForState(kKnock, "completed"); }

  bool ok = false;
};

void report(benchmark::State& state, const char* name, std::vector<double> samples_us) {
  if (samples_us.empty()) return;
  std::sort(samples_us.begin(), samples_us.end());
  const auto at = [&](double q) {
    return samples_us[std::min(
        samples_us.size() - 1,
        static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples_us.size()))) - 1)];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = samples_us.back();
  std::printf("%s: median %.0f us, p99 %.0f us over %zu resumes\n", name, at(0.5), at(0.99),
              samples_us.size());
}

// A resume after a stop.
void BM_ResumeAfterStop(benchmark::State& state) {
  KnockBench bench;
  if (!bench.ok) return state.SkipWithError("the knock did not load");
  std::vector<double> samples;
  for (auto _ : state) {
    if (!bench.timeIteration(state, samples)) return;
    state.PauseTiming();
    bench.rig->callPlayer(method::kStop, kKnock);
    state.ResumeTiming();
  }
  report(state, "resume after a stop", samples);
}

// A resume after the knock played to its end: the tap after a tap, the app's common case.
void BM_ResumeAfterTheKnockEnded(benchmark::State& state) {
  KnockBench bench;
  if (!bench.ok) return state.SkipWithError("the knock did not load");
  // One knock first, so that every timed resume finds a knock that has ended.
  bench.timedResume();
  bench.awaitEnd();
  std::vector<double> samples;
  for (auto _ : state) {
    if (!bench.timeIteration(state, samples)) return;
    state.PauseTiming();
    bench.awaitEnd();
    state.ResumeTiming();
  }
  report(state, "resume after the knock ended", samples);
}

}  // namespace

BENCHMARK(BM_ResumeAfterStop)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResumeAfterTheKnockEnded)->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
