// One tap's store work (CreditData::add then CreditData::load, and the file rewrite they start), with a small
// file and with a 50 MB foreign member. Prints, as medians and p99 in microseconds:
//  - ui_thread: CPU time of the UI thread for the tap, its rewrite's hand-over and result included;
//  - until_stored: wall time from the tap until its rewrite has reached the file.
// The two are equal when the UI thread writes the file itself; with the rewrite on another thread the first
// is what a frame can lose to a tap.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/data/credit_data.h"
#include "bench/preferences/bench_store.h"

namespace {

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

double threadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_Tap(benchmark::State& state) {
  const auto foreign_bytes = static_cast<std::size_t>(state.range(0));
  tokbell::bench::BenchStore store;
  store.writeFile(R"({"tokbell.credit":0,"foreign":")" + std::string(foreign_bytes, 'x') + R"("})");
  tk::FakeLoop& loop = store.loop;
  // The first load (folder lookup, first read) happens once per run, not per tap.
  tokbell::CreditData::load();
  loop.runPending();

  std::vector<double> ui_thread;
  std::vector<double> until_stored;
  std::int64_t shown = 0;
  for (auto _ : state) {
    const double cpu_before = threadCpuMicros();
    const auto begin = std::chrono::steady_clock::now();
    tokbell::CreditData::add();
    tokbell::CreditData::load().listen([&shown](const tk::Result<std::int64_t>& credit) {
      if (credit.ok()) shown = credit.value();
    });
    loop.runPending();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ui_thread.push_back(threadCpuMicros() - cpu_before);
    until_stored.push_back(elapsed * 1e6);
    state.SetIterationTime(elapsed);
  }
  benchmark::DoNotOptimize(shown);
  state.counters["ui_thread_median_us"] = percentile(ui_thread, 0.5);
  state.counters["ui_thread_p99_us"] = percentile(ui_thread, 0.99);
  state.counters["until_stored_median_us"] = percentile(until_stored, 0.5);
  state.counters["until_stored_p99_us"] = percentile(until_stored, 0.99);
}

}  // namespace

BENCHMARK(BM_Tap)
    ->ArgName("foreign_bytes")
    ->Arg(0)
    ->Arg(50 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
