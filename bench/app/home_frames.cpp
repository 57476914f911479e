// Prints the cost of one home-screen frame at 1280x720 (rebuild, layout, paint) as median and p99, without
// and with the semantics tree (as while a screen reader looks) and the semantics pass on its own, the frames
// drawn per bounce and the frames drawn in ten idle seconds.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/home/my_home_page.h"
#include "app/main.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/support/temp_dir.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/semantics/semantics_tree.h"
#include "toolkit/testing/headless_host.h"

using tk::testing::HeadlessHost;
using tk::testing::kFrameInterval;

namespace {

tokbell::HomePageState& homeState(HeadlessHost& host) {
  auto* element = static_cast<tk::StatefulElement*>(host.findType<tokbell::MyHomePage>().at(0));
  return static_cast<tokbell::HomePageState&>(element->state());
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Microseconds of each of `count` frames whose whole home subtree rebuilds, as a state change of the home
// screen makes it.
std::vector<double> rebuildFrames(HeadlessHost& host, int count) {
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    static_cast<tk::Element&>(homeState(host).context()).markNeedsBuild();
    const auto begin = std::chrono::steady_clock::now();
    host.pump(kFrameInterval);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
  }
  return micros;
}

}  // namespace

int main() {
  const tbtest::TempDir data_home("tokbell-bench");
  g_setenv("XDG_DATA_HOME", data_home.path().c_str(), TRUE);
  {
    HeadlessHost host(HeadlessHost::Options{.asset_dir = TOKBELL_BENCH_ASSET_DIR});
    tokbell::PathProvider::registerWith();
    tokbell::PreferenceStore::registerWith();
    host.runApp(tk::make<tokbell::MyApp>());
    host.settle();

    const std::vector<double> micros = rebuildFrames(host, 400);
    std::printf("home frame 1280x720 (rebuild+layout+paint): median %.1f us, p99 %.1f us over %zu frames\n",
                percentile(micros, 0.5), percentile(micros, 0.99), micros.size());

    // The same frames while a screen reader looks: each rebuild runs the semantics pass, which finds nothing
    // changed and sends nothing.
    tk::WidgetsBinding::instance().setSemanticsEnabled(true);
    host.settle();
    const std::vector<double> with = rebuildFrames(host, 400);
    std::printf("home frame with semantics: median %.1f us, p99 %.1f us (median ratio %.3f)\n",
                percentile(with, 0.5), percentile(with, 0.99),
                percentile(with, 0.5) / percentile(micros, 0.5));
    std::vector<double> pass;
    for (int i = 0; i < 2000; ++i) {
      const auto begin = std::chrono::steady_clock::now();
      const tk::SemanticsTree tree = tk::buildSemanticsTree(tk::WidgetsBinding::instance().rootElement(), {});
      pass.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
      if (tree.nodes.empty()) return 1;
    }
    std::printf("semantics tree of the home screen alone: median %.1f us, p99 %.1f us over %zu builds\n",
                percentile(pass, 0.5), percentile(pass, 0.99), pass.size());
    tk::WidgetsBinding::instance().setSemanticsEnabled(false);

    host.settle();
    const long before_bounce = host.framesDrawn();
    host.tap(*host.findKey("woodblock-tap").at(0));
    host.settle();
    std::printf("frames drawn for one bounce: %ld\n", host.framesDrawn() - before_bounce);

    const long before_idle = host.framesDrawn();
    host.pump(std::chrono::seconds(10));
    std::printf("frames drawn in ten idle seconds: %ld\n", host.framesDrawn() - before_idle);
  }
  tokbell::PreferenceStore::resetForTesting();
  return 0;
}
