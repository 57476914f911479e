// An installed Tokbell started the way a desktop starts it, on the test's own X server: its window once it
// shows the home screen, a tap on the woodblock, and the merit it stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"

namespace tbtest {

// The home screen as the window shows it: 1280x720, the brand-red body below a 76-pixel top bar, and the
// woodblock (a 100x100 picture) in the middle of the body.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;
inline constexpr int kTopBarHeight = 76;
inline constexpr uint32_t kBrandRed = 0x842029;
// The line the program prints when a tap's bounce has run.
inline constexpr const char* kBounceEnd = "触发了。。。。";

class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The environment a desktop whose data folders include `share_dir` gives the program, with a silent sound
  // sink so no sound device is needed.
  Environment desktopEnvironment(const std::filesystem::path& share_dir) const;
  std::unique_ptr<ChildProcess> start(const std::filesystem::path& program, Environment environment,
                                      const std::string& name);
  // The program's one window, once its home screen shows the woodblock on the body.
  std::optional<Window> waitForHomeScreen(ChildProcess& program);
  void clickWoodblock(Window window);
  // The merit stored in the preferences file of the test's data home, while there is one.
  std::optional<long long> storedCredit() const;
  // Asks the window to close the way a window manager does and expects a clean exit.
  void closeAndExpectCleanExit(ChildProcess& program, Window window);

  TestHome home_;
  XvfbServer xvfb_;
  std::unique_ptr<XConnection> x_;
};

// The instance part of WM_CLASS ("instance\0Class\0"), which docks match against StartupWMClass.
std::optional<std::string> wmClassInstance(XConnection& x, Window window);

}  // namespace tbtest
