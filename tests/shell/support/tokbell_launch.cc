// The environment a test gives tokbell: its own display, data home and runtime folder, nothing of the
// machine's desktop session.
#include "tests/shell/support/tokbell_launch.h"

#include <sys/stat.h>

#include <sstream>

#include "tests/support/wait.h"

namespace tbtest {

// Prepares folders and variables for a program under test, starts it and reads back the report it
// writes. The home supplies a base environment, and the X11 and Wayland variants change a copy of
// it to point at their own display. Launching hands that environment to a child process whose
// output files land in the same home, so the home has to outlive the program. A report is read
// after its file appears or the program ends.
TestHome::TestHome() {
  std::filesystem::create_directories(dataHome());
  std::filesystem::create_directories(dir_.path() / "home");
  std::filesystem::create_directories(dir_.path() / "runtime");
  // The folder is narrowed to its owner explicitly, because the XDG rules ask for mode 0700 and
  // directories are created with wider permissions by default.
  chmod((dir_.path() / "runtime").c_str(), 0700);
}

Environment TestHome::environment() const {
  Environment environment;
  environment.set("XDG_DATA_HOME", dataHome().string())
      .set("HOME", (dir_.path() / "home").string())
      .set("XDG_RUNTIME_DIR", (dir_.path() / "runtime").string())
      .set("NO_AT_BRIDGE", "1")
      .set("GSETTINGS_BACKEND", "memory")
      .unset("DBUS_SESSION_BUS_ADDRESS")
      .unset("GDK_SCALE")
      .unset("GTK_THEME")
      .unset("LD_PRELOAD");
  return environment;
}

Environment x11Environment(const TestHome& home, const XvfbServer& xvfb) {
  Environment environment = home.environment();
  // An inherited WAYLAND_DISPLAY is removed and the backend is pinned, so GTK cannot pick the
  // machine's own compositor.
  environment.set("DISPLAY", xvfb.display()).set("GDK_BACKEND", "x11").unset("WAYLAND_DISPLAY");
  return environment;
}

Environment WaylandSession::environment() const {
  Environment environment = home_.environment();
  // This replaces the runtime folder set by the home, because a Wayland client looks up a relative
  // socket name inside XDG_RUNTIME_DIR.
  environment.set("XDG_RUNTIME_DIR", weston_.runtimeDir())
      .set("WAYLAND_DISPLAY", weston_.socket())
      .set("GDK_BACKEND", "wayland")
      .unset("DISPLAY");
  return environment;
}

std::unique_ptr<ChildProcess> launch(const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments, Environment environment,
                                     const TestHome& home, const std::string& name) {
  ChildProcess::Options options;
  options.argv.push_back(executable.string());
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = std::move(environment);
  options.output_dir = home.root();
  // The name becomes the stem of the output files, which are truncated at start. Two programs in
  // one home need different names to keep both outputs.
  options.name = name;
  return std::make_unique<ChildProcess>(std::move(options));
}

std::map<std::string, std::string> readReport(const std::filesystem::path& path) {
  std::map<std::string, std::string> report;
  for (const std::string& line : splitLines(readFile(path))) {
    const auto space = line.find(' ');
    // Only the first space separates, so "title My Window" gives the key "title" and the value "My
    // Window". A line without a space is skipped, and a repeated key keeps its last value.
    if (space != std::string::npos) report[line.substr(0, space)] = line.substr(space + 1);
  }
  return report;
}

std::map<std::string, std::string> waitForReport(const std::filesystem::path& path, ChildProcess& program) {
  program.waitWhileRunning([&] { return std::filesystem::exists(path); });
  return readReport(path);
}

}  // namespace tbtest
