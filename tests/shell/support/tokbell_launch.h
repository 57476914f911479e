// Starting tokbell the way a desktop would, on a test's own display server, with a temporary data home.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"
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

// Starts `executable` with `arguments` after the program name.
std::unique_ptr<ChildProcess> launch(const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments, Environment environment,
                                     const TestHome& home, const std::string& name);

// A headless weston of the test's own and a temporary home: where every Wayland test starts its program.
class WaylandSession {
 public:
  // Whether the compositor runs (a test asserts it first), and why not.
  bool started() const { return weston_.started(); }
  const std::string& error() const { return weston_.error(); }
  const TestHome& home() const { return home_; }
  // What a program on this compositor sees, with no X display to fall back to; a test adds its own variables.
  Environment environment() const;
  // Starts `executable` on the compositor, its output kept in the home.
  std::unique_ptr<ChildProcess> launch(const std::filesystem::path& executable, Environment environment,
                                       const std::string& name) const {
    return tbtest::launch(executable, {}, std::move(environment), home_, name);
  }

 private:
  TestHome home_;
  WestonServer weston_;
};

// A "key value" per line report, as the window probe writes it.
std::map<std::string, std::string> readReport(const std::filesystem::path& path);
// The report at `path` once `program` has written it; empty when the program ended first.
std::map<std::string, std::string> waitForReport(const std::filesystem::path& path, ChildProcess& program);

}  // namespace tbtest
