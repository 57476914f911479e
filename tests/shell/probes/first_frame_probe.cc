// Preloaded into the program: when GDK finishes drawing the process's first frame, writes the file names of
// the shared objects mapped at that moment, one a line, to the file named by TB_FIRST_FRAME_PROBE_REPORT.
// GTK calls gdk_window_end_draw_frame across libraries, so the preloaded definition sees that call first.
#include <dlfcn.h>
#include <gdk/gdk.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

void reportMappedLibraries() {
  const char* report = g_getenv("TB_FIRST_FRAME_PROBE_REPORT");
  if (report == nullptr) return;
  std::set<std::string> names;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      names.insert(line.substr(line.find('/')));
  }
  // Written whole under another name, then renamed: the test reads only a finished report.
  const std::string partial = std::string(report) + ".partial";
  {
    std::ofstream out(partial);
    for (const auto& name : names) out << name << "\n";
  }
  std::rename(partial.c_str(), report);
}

}  // namespace

// Exported despite the build's hidden default, or the program would never call it.
extern "C" __attribute__((visibility("default"))) void gdk_window_end_draw_frame(GdkWindow* window,
                                                                                 GdkDrawingContext* context) {
  using EndDrawFrame = void (*)(GdkWindow*, GdkDrawingContext*);
  static const auto next = reinterpret_cast<EndDrawFrame>(dlsym(RTLD_NEXT, "gdk_window_end_draw_frame"));
  next(window, context);
  static bool reported = false;
  if (reported) return;
  reported = true;
  reportMappedLibraries();
}
