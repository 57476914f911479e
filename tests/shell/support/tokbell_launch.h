// Starting tokbell the way a desktop would, on a test's own display server, with a temporary data home.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/shell/support/child_process.h"
#include "tests/shell/support/display_servers.h"
#include "tests/support/temp_dir.h"

namespace tbtest {

// A temporary home for one test: data home, runtime folder, and where the programs' output goes.
class TestHome {
 public:
  TestHome();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path dataHome() const { return dir_.path() / "data"; }
  // A session without the test machine's own desktop: no accessibility bus, settings in memory.
  Environment environment() const;

 private:
  TempDir dir_{"tokbell-home"};
};

// The environment of a program on an X11 display.
Environment x11Environment(const TestHome& home, const XvfbServer& xvfb);
// The environment of a program on a Wayland compositor, with no X display to fall back to.
Environment waylandEnvironment(const TestHome& home, const WestonServer& weston);

// Starts `executable` with `arguments` after the program name.
std::unique_ptr<ChildProcess> launch(const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments, Environment environment,
                                     const TestHome& home, const std::string& name);

// A "key value" per line report, as the window probe writes it.
std::map<std::string, std::string> readReport(const std::filesystem::path& path);

}  // namespace tbtest
