// Start-up of the shell with the stand-in library: the window, its view, and the library's start in order.
#include <gtest/gtest.h>

#include "tests/shell/window/shell_window_fixture.h"

namespace tbtest {
namespace {

using StartupTest = ShellWindowTest;

// Checks that a start without a window manager opens one 1280x720 window with the plain title "Tokbell",
// holding the focused view, and that the view draws the library's frame.
TEST_F(StartupTest, OpensOnePlainTitledWindowWithTheFocusedView) {
  auto shell = startShell({}, withWindowProbe(shellEnvironment(), reportPath("window")));
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  ASSERT_NE(waitForLineStartingWith(*shell, "draw 1 1280x720@1 "), "");

  const WindowRect rect = x_->rectOf(*window);
  EXPECT_EQ(rect.width, 1280);
  EXPECT_EQ(rect.height, 720);
  EXPECT_EQ(x_->textProperty(*window, "_NET_WM_NAME"), "Tokbell");
  EXPECT_EQ(x_->textProperty(*window, "WM_NAME"), "Tokbell");

  const auto report = waitForReport(reportPath("window"));
  EXPECT_EQ(report.at("display"), "GdkX11Display");
  EXPECT_EQ(report.at("window-title"), "Tokbell");
  EXPECT_EQ(report.at("titlebar"), "none");
  EXPECT_EQ(report.at("default-size"), "1280x720");
  EXPECT_EQ(report.at("child"), "TbView");
  EXPECT_EQ(report.at("focus"), "TbView");

  // The library's picture fills the window: its marker at the top left, its background everywhere else.
  EXPECT_TRUE(waitUntil([&] { return x_->pixel(rect.x + 640, rect.y + 360) == kBackgroundPixel; }))
      << std::hex << x_->pixel(rect.x + 640, rect.y + 360);
  EXPECT_EQ(x_->pixel(rect.x + 2, rect.y + 2), kMarkerPixel);
  EXPECT_EQ(x_->pixel(rect.x + 1279, rect.y + 719), kBackgroundPixel);
}

// Checks that the engine attaches the library, then runs its registration, then its entry, and draws only
// after the entry, with the view's size told before the first frame.
TEST_F(StartupTest, StartsTheLibraryInOrderBeforeTheFirstFrame) {
  auto shell = startShell();
  ASSERT_TRUE(waitForWindow(*shell));
  const std::string first_frame = waitForLineStartingWith(*shell, "draw 1 ");
  ASSERT_NE(first_frame, "");

  const auto lines = shell->outputLines();
  const long attach = indexOf(lines, "attach");
  const long registration = indexOf(lines, "register_services");
  const long entry = indexOf(lines, "entry argc=0");
  const long metrics = indexOf(lines, "metrics 1280x720@1");
  const long first_draw = indexOf(lines, first_frame);
  EXPECT_EQ(attach, 0) << shell->standardOutput();
  EXPECT_GT(registration, attach);
  EXPECT_GT(entry, registration);
  EXPECT_GT(metrics, entry);
  EXPECT_GT(first_draw, metrics);
  EXPECT_EQ(linesStartingWith(lines, "attach").size(), 1u);
  EXPECT_EQ(linesStartingWith(lines, "entry ").size(), 1u);
  // The frame asked for at entry comes before GTK sizes the view; it is got ready at the size it is shown at.
  for (const auto& line : linesStartingWith(lines, "prepare ")) EXPECT_EQ(line, "prepare 1280x720@1");
}

// Checks that the library learns data/ beside the executable as its asset folder.
TEST_F(StartupTest, TellsTheLibraryTheBundlesDataFolder) {
  auto shell = startShell();
  ASSERT_TRUE(waitForLine(*shell, "asset_dir " + (kTestBundle / "data").string()));
}

}  // namespace
}  // namespace tbtest
