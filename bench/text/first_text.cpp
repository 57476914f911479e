// Prints what the first text of a process costs: the merit line shaped and painted once, in a fresh process
// each time, set in the bundled fonts and in the system's (a data folder without fonts), in alternating runs.
// Time and resident memory are taken inside the child, around the text alone. Medians, ranges and the ratio.
//   bench_first_text [runs]
#include <glib.h>
#include <glib/gstdio.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/painting/text.h"
#include "toolkit/testing/headless_host.h"

namespace {

long residentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

// In the child: microseconds and KiB of resident memory the first text took.
int measure(const char* data) {
  tk::testing::HeadlessHost host({.asset_dir = data, .capture_output = false});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60);
  cairo_t* cr = cairo_create(surface);
  const long rss_before = residentKib();
  const gint64 begin = g_get_monotonic_time();
  PangoLayout* layout =
      tk::shapedText("当前功德: 0", tk::TextStyle{.size = 20.0, .weight = 500, .color = tk::kBlack});
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);
  const gint64 end = g_get_monotonic_time();
  std::printf("%lld %ld\n", static_cast<long long>(end - begin), residentKib() - rss_before);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}

struct Sample {
  double micros;
  double kib;
};

Sample runChild(const std::string& data) {
  const char* argv[] = {"/proc/self/exe", "--child", data.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                    nullptr, &status, nullptr) ||
      !g_spawn_check_wait_status(status, nullptr)) {
    std::fprintf(stderr, "bench_first_text: the child failed\n");
    std::exit(1);
  }
  Sample sample{};
  std::sscanf(out, "%lf %lf", &sample.micros, &sample.kib);
  g_free(out);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void row(const char* what, const char* unit, const std::vector<double>& bundled,
         const std::vector<double>& system) {
  const auto [bundled_min, bundled_max] = std::minmax_element(bundled.begin(), bundled.end());
  const auto [system_min, system_max] = std::minmax_element(system.begin(), system.end());
  std::printf("%-28s bundled %8.0f %s (%.0f-%.0f)   system %8.0f %s (%.0f-%.0f)   system/bundled %.2fx\n",
              what, median(bundled), unit, *bundled_min, *bundled_max, median(system), unit, *system_min,
              *system_max, median(system) / std::max(1.0, median(bundled)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return measure(argv[2]);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  char pattern[] = "/tmp/tokbell-bench-XXXXXX";
  const std::string without_fonts = mkdtemp(pattern);
  std::vector<double> bundled_us, system_us, bundled_kib, system_kib;
  runChild(TOKBELL_BENCH_DATA_DIR);  // warms the page cache for both
  runChild(without_fonts);
  for (int i = 0; i < runs; ++i) {
    const Sample bundled = runChild(TOKBELL_BENCH_DATA_DIR);
    const Sample system = runChild(without_fonts);
    bundled_us.push_back(bundled.micros);
    system_us.push_back(system.micros);
    bundled_kib.push_back(bundled.kib);
    system_kib.push_back(system.kib);
  }
  g_rmdir(without_fonts.c_str());
  std::printf("first text of a process, medians (min-max) over %d alternating runs\n", runs);
  row("shaped and painted", "us ", bundled_us, system_us);
  row("resident memory it added", "KiB", bundled_kib, system_kib);
  return 0;
}
