// Prints the cost of one tap's store work (CreditData::add then CreditData::load, with the file rewrite they
// start) as median and p99 in microseconds, and the taps per second that rate sustains.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/data/credit_data.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "toolkit/loop/fake_loop.h"

namespace {

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

void BM_OneTapOfStoreWork(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tokbell-bench-prefs-XXXXXX").string();
  const std::filesystem::path data_home = mkdtemp(pattern.data());
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  tk::FakeLoop loop;
  tk::installUiLoop(&loop);
  // As in the program, the shell's application names the folder and its id is found once.
  GApplication* application = g_application_new("com.quorrel.tokbell", G_APPLICATION_NON_UNIQUE);
  g_application_set_default(application);
  tokbell::PathProvider::installForTesting(std::make_shared<tokbell::PathProvider>());
  tokbell::PreferenceStore::resetForTesting();
  tokbell::PreferenceStore::registerWith();
  // The first load (folder lookup, first read) happens once per run, not per tap.
  tokbell::CreditData::load();
  loop.runPending();

  std::vector<double> micros;
  micros.reserve(state.max_iterations);
  std::int64_t shown = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    tokbell::CreditData::add();
    tokbell::CreditData::load().onValue("load the merit count",
                                        [&shown](std::int64_t credit) { shown = credit; });
    loop.runPending();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(elapsed);
    micros.push_back(elapsed * 1e6);
  }
  benchmark::DoNotOptimize(shown);
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["taps_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

  tokbell::PreferenceStore::resetForTesting();
  tokbell::PathProvider::installForTesting(nullptr);
  tk::installUiLoop(nullptr);
  g_application_set_default(nullptr);
  g_object_unref(application);
  std::filesystem::remove_all(data_home);
}

}  // namespace

BENCHMARK(BM_OneTapOfStoreWork)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
