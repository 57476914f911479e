// What every window test of the shell needs: its own display server (Xvfb, or a headless weston), a temporary
// home, the test bundle's tokbell, and ways to wait for its window, its window probe's report and its
// stand-in library's log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"

namespace tbtest {

inline const std::filesystem::path kTestBundle = TB_TEST_BUNDLE_DIR;
inline const std::filesystem::path kTestShell = kTestBundle / "tokbell";

// The colours the stand-in library paints, as X reads them.
inline constexpr uint32_t kBackgroundPixel = 0x1e5aa8;
inline constexpr uint32_t kMarkerPixel = 0xffd700;

// `environment` with the window probe loaded into the program, writing its report to `report`.
Environment withWindowProbe(Environment environment, const std::filesystem::path& report);

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the test bundle's tokbell on this test's display (the fixture's X11 environment when none is
  // given).
  std::unique_ptr<ChildProcess> startShell(const std::vector<std::string>& arguments = {},
                                           std::optional<Environment> environment = std::nullopt,
                                           const std::string& name = "tokbell");
  Environment shellEnvironment() const { return x11Environment(home_, xvfb_); }
  // The one mapped window of `shell`, once it is there.
  std::optional<Window> waitForWindow(ChildProcess& shell);
  // Waits until the stand-in library printed `line`.
  bool waitForLine(ChildProcess& shell, const std::string& line);
  // Waits for a line that starts with `prefix` and returns the first such line ("" when none came).
  std::string waitForLineStartingWith(ChildProcess& shell, const std::string& prefix);
  // The window probe's report, once written.
  std::map<std::string, std::string> waitForReport(const std::filesystem::path& path);
  std::filesystem::path reportPath(const std::string& name) const {
    return home_.root() / (name + ".report");
  }

  TestHome home_;
  XvfbServer xvfb_;
  std::unique_ptr<XConnection> x_;
};

// The test bundle's tokbell on a headless weston of the test's own, with the window probe loaded.
class WaylandShellTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts tokbell; `environment` is the session's with the test's own variables added.
  std::unique_ptr<ChildProcess> startShell(Environment environment);
  std::unique_ptr<ChildProcess> startShell() { return startShell(wayland_.environment()); }
  // The window probe's report, once written; a failure with tokbell's errors when it ended first.
  std::map<std::string, std::string> waitForReport(ChildProcess& shell);

  WaylandSession wayland_;
};

// The position of `line` in `lines`, or -1.
long indexOf(const std::vector<std::string>& lines, const std::string& line);
// The lines of `lines` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace tbtest
