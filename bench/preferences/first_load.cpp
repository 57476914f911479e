// The store's first load of files that hold much the program does not show, against a plain read() of the
// same file and a parse of it into a JSON document (nlohmann::json::parse). For each file it prints, as
// medians: wall time and CPU time of the whole process from CreditData::load() until its result, the UI
// thread's CPU time in that (no UI-thread stall can be longer), both ratios to the plain read and parse, and
// the peak resident memory of a fresh process that loads the file once, against the allowance of the
// small file's peak plus 1.5 times the file's size.
//
//   bench_preferences_load               all files
//   bench_preferences_load --once KIND HOW FILE   (internal) loads FILE once in a fresh process, prints peak
//   KiB
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/data/credit_data.h"
#include "bench/preferences/bench_store.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tokbell::bench::BenchStore;

struct FileKind {
  const char* name;
  std::function<std::string()> make;
};

std::string manyMembers(bool nested_and_spaced) {
  std::string text = R"({"tokbell.credit":5)";
  char member[64];
  for (int i = 0; i < 200000; ++i) {
    if (nested_and_spaced)
      std::snprintf(member, sizeof member, ",\n  \"f%06d\" : {\"k\" : [%d, true]}", i, i);
    else
      std::snprintf(member, sizeof member, ",\"f%06d\":%d", i, i);
    text += member;
  }
  return text + "}";
}

const FileKind kKinds[] = {
    {"small", [] { return std::string(R"({"tokbell.credit":5,"tokbell.sound":false})"); }},
    {"200k_members", [] { return manyMembers(false); }},
    {"200k_nested_spaced_members", [] { return manyMembers(true); }},
    {"50MB_member",
     [] { return R"({"tokbell.credit":5,"foreign":")" + std::string(std::size_t{50} << 20, 'x') + R"("})"; }},
};

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Cost {
  double wall = 0;
  double cpu = 0;     // every thread of the process
  double ui_cpu = 0;  // the calling thread only
};

Cost measure(const std::function<void()>& work) {
  const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double ui_cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
  const auto begin = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
          seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu, seconds(CLOCK_THREAD_CPUTIME_ID) - ui_cpu};
}

void plainReadAndParse(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  ::fstat(fd, &status);
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) std::fprintf(stderr, "the plain parse found no object in %s\n", file.c_str());
}

// On a store that restart() made, so the end of the last one is not counted.
void storeLoad(BenchStore& store) {
  bool loaded = false;
  tokbell::CreditData::load().listen([&loaded](const tk::Result<std::int64_t>& credit) {
    loaded = true;
    if (!credit.ok()) std::fprintf(stderr, "the load failed: %s\n", credit.error().message.c_str());
  });
  store.loop.runPending();
  if (!loaded) std::fprintf(stderr, "the load never completed\n");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Up to five runs of each, fewer when they are slow.
struct Medians {
  Cost plain;
  Cost store;
};

Medians timeKind(BenchStore& store) {
  std::vector<Cost> plain;
  std::vector<Cost> loaded;
  double spent = 0;
  for (int run = 0; run < 5 && (run < 1 || spent < 20.0); ++run) {
    plain.push_back(measure([&] { plainReadAndParse(store.file()); }));
    store.restart();
    loaded.push_back(measure([&] { storeLoad(store); }));
    spent += plain.back().wall + loaded.back().wall;
  }
  auto medianOf = [](const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu, ui;
    for (const Cost& c : costs) {
      wall.push_back(c.wall);
      cpu.push_back(c.cpu);
      ui.push_back(c.ui_cpu);
    }
    return Cost{median(wall), median(cpu), median(ui)};
  };
  return {medianOf(plain), medianOf(loaded)};
}

long peakKibOfFreshProcess(const fs::path& file, const char* how) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const tbtest::CommandResult result = tbtest::runCommand({self.string(), "--once", how, file.string()});
  if (result.status != 0) {
    std::fprintf(stderr, "the %s process failed: %s\n", how, result.errors.c_str());
    return -1;
  }
  return std::stol(result.output);
}

int once(const std::string& how, const fs::path& source) {
  BenchStore store;
  fs::remove(store.file());
  fs::copy_file(source, store.file());
  if (how == "store")
    storeLoad(store);
  else
    plainReadAndParse(store.file());
  // VmHWM, not getrusage(): ru_maxrss keeps the peak of the forked parent from before the exec.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) std::printf("%ld\n", std::stol(line.substr(6)));
  return 0;
}

void compare() {
  const tbtest::TempDir files("tokbell-bench-load");
  long small_peak_kib = 0;
  std::printf("%-28s %9s %10s %10s %10s %10s %7s %7s %11s %10s %11s %11s\n", "file", "size_MiB", "plain_ms",
              "load_ms", "plain_cpu", "load_cpu", "wall_x", "cpu_x", "ui_cpu_ms", "peak_MiB", "allowed_MiB",
              "plain_peak");
  for (const FileKind& kind : kKinds) {
    const fs::path file = files / kind.name;
    std::ofstream(file, std::ios::binary) << kind.make();
    const auto size = static_cast<double>(fs::file_size(file));
    Medians medians;
    {
      BenchStore store;
      fs::remove(store.file());
      fs::copy_file(file, store.file());
      medians = timeKind(store);
    }
    const long peak_kib = peakKibOfFreshProcess(file, "store");
    const long plain_peak_kib = peakKibOfFreshProcess(file, "plain");
    if (std::string(kind.name) == "small") small_peak_kib = peak_kib;
    const double mib = 1024.0 * 1024.0;
    std::printf("%-28s %9.2f %10.2f %10.2f %10.2f %10.2f %7.2f %7.2f %11.2f %10.1f %11.1f %11.1f\n",
                kind.name, size / mib, medians.plain.wall * 1e3, medians.store.wall * 1e3,
                medians.plain.cpu * 1e3, medians.store.cpu * 1e3, medians.store.wall / medians.plain.wall,
                medians.store.cpu / medians.plain.cpu, medians.store.ui_cpu * 1e3,
                static_cast<double>(peak_kib) / 1024.0,
                (static_cast<double>(small_peak_kib) * 1024.0 + 1.5 * size) / mib,
                static_cast<double>(plain_peak_kib) / 1024.0);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--once") return once(argv[2], argv[3]);
    compare();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_preferences_load: %s\n", error.what());
    return 1;
  }
}
