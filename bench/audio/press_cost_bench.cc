// Audio: what one knock costs this process, thread by thread, and how often each player wakes it up.
//
// A private PulseAudio server with a null sink plays the app's own knock and chant. Through the plugin, the
// knock's player is resumed as a press does; the baseline is a playbin of the same knock, played and rewound
// as a program that plays a sound with GStreamer would. For each, the CPU time of every thread of this
// process over a run of knocks, less the same threads' rate while nothing sounds, per knock; then the
// wake-ups per second (context switches of all threads) of an idle knock player and of the looping chant.
// Prints figures; never fails on them.
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/audio/audio_bench.h"
#include "engine/codec/method_codec.h"
#include "plugins/audio/audio_protocol.h"
#include "tests/plugins/audio/support/audio_rig.h"

namespace {

namespace audio_testing = tbtest::audio;
namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;

constexpr int kKnocks = 20;
constexpr gint64 kKnockGapUs = 600000;  // the knock (about a quarter second) and its aftermath fit in it
constexpr gint64 kQuietUs = 3000000;
using tbbench::audio::kChant;
using tbbench::audio::kKnock;

struct ThreadUse {
  double cpu_ms = 0;
  long switches = 0;
};

// Streaming threads carry an element's name with a counter ("queue3:src"); the counter goes, so threads of
// the same role in different pipelines add up.
std::string roleOf(std::string name) {
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }),
             name.end());
  return name;
}

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

long switchesOf(const std::filesystem::path& status_file) {
  std::ifstream in(status_file);
  long total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Every thread of this process so far, by role; threads that ended meanwhile are lost with their time.
std::map<std::string, ThreadUse> threadUse() {
  std::map<std::string, ThreadUse> use;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string schedstat = firstLine(task.path() / "schedstat");
    if (schedstat.empty()) continue;
    ThreadUse& role = use[roleOf(firstLine(task.path() / "comm"))];
    role.cpu_ms += std::stod(schedstat.substr(0, schedstat.find(' '))) / 1e6;
    role.switches += switchesOf(task.path() / "status");
  }
  return use;
}

std::map<std::string, ThreadUse> difference(const std::map<std::string, ThreadUse>& after,
                                            const std::map<std::string, ThreadUse>& before) {
  std::map<std::string, ThreadUse> spent = after;
  for (const auto& [role, use] : before) {
    spent[role].cpu_ms -= use.cpu_ms;
    spent[role].switches -= use.switches;
  }
  return spent;
}

// Runs the default main context for `us`, as the app's loop would: waking only for its own events.
void runFor(gint64 us) {
  bool over = false;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(us / 1000),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return gboolean(G_SOURCE_REMOVE);
      },
      &over, nullptr);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

// What a stretch of `us` costs per thread: the first sample of the process, the second after `work`.
template <class Work>
std::map<std::string, ThreadUse> measure(Work work) {
  const auto before = threadUse();
  work();
  return difference(threadUse(), before);
}

void printPerKnock(const char* title, const std::map<std::string, ThreadUse>& knocking,
                   const std::map<std::string, ThreadUse>& quiet, double knocking_s, double quiet_s) {
  std::printf("%s, per knock (CPU and wake-ups above the quiet rate):\n", title);
  double total_ms = 0, total_wakeups = 0;
  struct Row {
    double ms, wakeups;
    std::string role;
  };
  std::vector<Row> rows;
  for (const auto& [role, use] : knocking) {
    auto idle = quiet.find(role);
    const bool seen = idle != quiet.end();
    const double ms = (use.cpu_ms - (seen ? idle->second.cpu_ms * knocking_s / quiet_s : 0)) / kKnocks;
    const double wakeups = (static_cast<double>(use.switches) -
                            (seen ? static_cast<double>(idle->second.switches) * knocking_s / quiet_s : 0)) /
                           kKnocks;
    total_ms += ms;
    total_wakeups += wakeups;
    rows.push_back({ms, wakeups, role});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ms > b.ms; });
  for (const auto& row : rows) {
    if (row.ms >= 0.01 || row.ms <= -0.01)
      std::printf("  %-28s %6.2f ms  %5.1f wake-ups\n", row.role.c_str(), row.ms, row.wakeups);
  }
  std::printf("  %-28s %6.2f ms  %5.1f wake-ups\n", "all threads", total_ms, total_wakeups);
}

void printWakeups(const char* title, const std::map<std::string, ThreadUse>& use, double seconds) {
  long switches = 0;
  double cpu = 0;
  for (const auto& [role, u] : use) {
    switches += u.switches;
    cpu += u.cpu_ms;
  }
  std::printf("%-44s %7.1f wake-ups/s  %6.2f ms CPU/s\n", title, static_cast<double>(switches) / seconds,
              cpu / seconds);
  for (const auto& [role, u] : use) {
    if (u.switches > 0)
      std::printf("  %-28s %7.1f wake-ups/s\n", role.c_str(), static_cast<double>(u.switches) / seconds);
  }
}

void throughThePlugin(const std::filesystem::path& bundle) {
  audio_testing::AudioRig rig(bundle, std::nullopt);
  rig.callPlayer(method::kCreate, "knock", {{key::kLatency, "low"}});
  auto loaded = rig.callPlayer(method::kSetSource, "knock", {{key::kPath, kKnock}});
  if (!loaded || !loaded->ok) {
    std::printf("through the plugin: the knock did not load\n");
    return;
  }
  const std::string resume = tb::codec::encodeCall({method::kResume, {{key::kPlayerId, "knock"}}});
  // The first knock of a fresh sound server comes late; it is not what a press usually costs.
  const gint64 first = g_get_monotonic_time();
  rig.sendBytes(resume, nullptr);
  rig.waitForState("knock", "completed");
  std::printf("first knock: resume -> end %.0f ms\n",
              static_cast<double>(g_get_monotonic_time() - first) / 1e3);
  runFor(500000);  // whatever the first knock left behind settles
  const auto quiet = measure([] { runFor(kQuietUs); });
  int completed = 0;
  const auto knocking = measure([&] {
    for (int i = 0; i < kKnocks; ++i) {
      rig.sendBytes(resume, nullptr);
      runFor(kKnockGapUs);
      completed += rig.stateOf("knock") == "completed";
    }
  });
  printPerKnock("through the plugin", knocking, quiet, kKnocks * kKnockGapUs / 1e6, kQuietUs / 1e6);
  std::printf("  %d of %d knocks had ended by the next\n", completed, kKnocks);
  printWakeups("idle knock player", quiet, kQuietUs / 1e6);

  rig.callPlayer(method::kCreate, "chant", {{key::kLatency, "high"}});
  rig.callPlayer(method::kSetSource, "chant", {{key::kPath, kChant}});
  rig.callPlayer(method::kSetReleaseMode, "chant", {{key::kMode, "loop"}});
  rig.callPlayer(method::kResume, "chant");
  runFor(1000000);
  printWakeups("the chant playing (and the idle knock)", measure([] { runFor(kQuietUs); }), kQuietUs / 1e6);
  rig.callPlayer(method::kStop, "chant");
  runFor(500000);
  printWakeups("the chant stopped", measure([] { runFor(kQuietUs); }), kQuietUs / 1e6);
}

// A playbin of the knock, played and rewound.
void plainPlaybin() {
  tbbench::audio::PlainPlaybin playbin(tbbench::audio::knockFile());
  const auto knock = [&] {
    playbin.play();
    playbin.waitForEndAndRewind();
  };
  knock();
  runFor(500000);
  const auto quiet = measure([] { runFor(kQuietUs); });
  const auto knocking = measure([&] {
    for (int i = 0; i < kKnocks; ++i) {
      const gint64 started = g_get_monotonic_time();
      knock();
      runFor(std::max<gint64>(0, kKnockGapUs - (g_get_monotonic_time() - started)));
    }
  });
  printPerKnock("a playbin of the knock", knocking, quiet, kKnocks * kKnockGapUs / 1e6, kQuietUs / 1e6);
  printWakeups("idle playbin", quiet, kQuietUs / 1e6);
}

}  // namespace

int main() {
  const auto server = tbbench::audio::startServer(tbtest::audio::SoundServerKind::pulseaudio, "press cost");
  if (!server) return 0;
  throughThePlugin(tbbench::audio::sourceBundle());
  plainPlaybin();
  return 0;
}
