// Prints what an about visit costs the UI thread while its update check runs: CPU time per visit (from the
// press on the about button until the check has answered and the screen is closed again) and the longest
// turn of the UI thread (events dispatched and a frame drawn) while the check runs, which is how late a
// frame of the screen can be. Against a local HTTPS server: an answer trusted through a one-certificate
// store, the same through the system's store (which does not trust it, so the check fails after the whole
// handshake), and five redirects before the answer. The process's CPU time is printed beside, for the
// work that moved elsewhere.
#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "app/main.h"
#include "app/util/upgrade_util.h"
#include "plugins/link_opener/library/link_opener.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "plugins/version_source/library/version_source.h"
#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "toolkit/testing/headless_host.h"

using tk::testing::HeadlessHost;
using tk::testing::kFrameInterval;

namespace {

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One turn of the UI thread as the engine runs it: wait for an event or the next frame (not counted),
// dispatch what is ready and draw a frame. Gives the milliseconds it was busy.
double busyTurn(HeadlessHost& host) {
  GMainContext* context = g_main_context_default();
  g_main_context_acquire(context);
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD fds[64];
  gint timeout = 0;
  const gint count = std::min(g_main_context_query(context, priority, &timeout, fds, 64), 64);
  const gint frame_ms = 16;
  g_poll(fds, static_cast<guint>(count), timeout < 0 ? frame_ms : std::min(timeout, frame_ms));
  const auto begin = std::chrono::steady_clock::now();
  if (g_main_context_check(context, priority, fds, count)) g_main_context_dispatch(context);
  host.pump(kFrameInterval);
  const auto end = std::chrono::steady_clock::now();
  g_main_context_release(context);
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

struct Visit {
  double ui_cpu_ms;
  double process_cpu_ms;
  double longest_turn_ms;
};

Visit visit(HeadlessHost& host) {
  const double ui_before = threadCpuMs();
  const double process_before = processCpuMs();
  const std::size_t answered = tokbell::UpgradeUtil::answeredChecksForTesting();
  host.tap(*host.findKey("about-button").at(0));
  host.pump(kFrameInterval);
  double longest = 0;
  const auto limit = std::chrono::steady_clock::now() + tbtest::kWaitLimit;
  while (tokbell::UpgradeUtil::answeredChecksForTesting() == answered &&
         std::chrono::steady_clock::now() < limit)
    longest = std::max(longest, busyTurn(host));
  host.pump(kFrameInterval);
  host.tap(*host.findKey("back").at(0));
  host.settle();
  return {threadCpuMs() - ui_before, processCpuMs() - process_before, longest};
}

}  // namespace

int main() {
  for (const char* proxy :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    g_unsetenv(proxy);
  const tbtest::TempDir folder("tokbell-bench");
  g_setenv("XDG_DATA_HOME", folder.path().c_str(), TRUE);
  const auto certificate = tokbell::testing::makeCertificate(folder.path(), "server");
  const nlohmann::json answer = {
      {"headers", tokbell::testing::headerList({{"Content-Type", "application/json"}})},
      {"body", R"({"version":"1.0.0"})"}};
  const nlohmann::json routes = {{"/answer", answer},
                                 {"/chain", {{"redirect_chain", 5}, {"redirect_target", "/answer"}}}};
  const tokbell::testing::ScriptedHttpsServer server(
      folder.path(), certificate, tokbell::testing::ScriptedHttpsServer::Options{.routes = routes});
  std::ofstream(folder.path() / "version.json") << R"({"version":"1.0.0"})";

  struct Case {
    const char* name;
    const char* path;
    bool system_store;
  };
  constexpr int kVisits = 20;
  {
    HeadlessHost host(HeadlessHost::Options{.asset_dir = TOKBELL_BENCH_ASSET_DIR});
    tokbell::PathProvider::registerWith();
    tokbell::PreferenceStore::registerWith();
    tokbell::LinkOpener::registerWith();
    tokbell::VersionSource::registerForTesting(folder.path() / "version.json");
    host.runApp(tk::make<tokbell::MyApp>());
    host.settle();
    for (const Case& c : {Case{"answer, one-certificate store", "/answer", false},
                          Case{"answer, system store (untrusted)", "/answer", true},
                          Case{"five redirects, one-certificate store", "/chain", false}}) {
      tokbell::HttpRequestOptions request = tokbell::UpgradeUtil::productRequest();
      request.url = server.url(c.path);
      if (!c.system_store) request.ca_file = certificate.cert;
      tokbell::UpgradeUtil::overrideRequestForTesting(request);
      visit(host);  // the first visit of a case loads what later ones reuse
      std::vector<double> ui, process, longest;
      for (int i = 0; i < kVisits; ++i) {
        const Visit v = visit(host);
        ui.push_back(v.ui_cpu_ms);
        process.push_back(v.process_cpu_ms);
        longest.push_back(v.longest_turn_ms);
      }
      std::printf(
          "%-38s UI-thread CPU per visit: median %6.1f ms (max %6.1f); longest UI turn during the check: "
          "median %6.1f ms, max %6.1f ms; process CPU per visit: median %6.1f ms  [%d visits]\n",
          c.name, median(ui), *std::max_element(ui.begin(), ui.end()), median(longest),
          *std::max_element(longest.begin(), longest.end()), median(process), kVisits);
    }
    tokbell::UpgradeUtil::overrideRequestForTesting(std::nullopt);
  }
  tokbell::PreferenceStore::resetForTesting();
  return 0;
}
