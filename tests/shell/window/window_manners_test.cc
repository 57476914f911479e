// The window as a desktop user expects it: a minimum size, Ctrl+W and Ctrl+Q to close, and text that follows
// the desktop's text scale.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "shell/window_geometry.h"
#include "tests/shell/window/shell_window_fixture.h"

namespace tbtest {
namespace {

using WindowMannersTest = ShellWindowTest;

// Checks that the window asks for the view's minimum size (no title bar of its own without a window
// manager), so it cannot be shrunk below the size at which every control fits.
TEST_F(WindowMannersTest, AsksForTheMinimumSize) {
  auto shell = startShell();
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  ASSERT_NE(waitForLineStartingWith(*shell, "draw 1 "), "");
  const auto minimum = x_->minimumSize(*window);
  ASSERT_TRUE(minimum) << "no minimum size hint";
  EXPECT_EQ(*minimum, std::pair(tokbell::kMinimumViewWidth, tokbell::kMinimumViewHeight));
}

using WaylandWindowMannersTest = WaylandShellTest;

// Checks that under a Wayland compositor, where the client itself sizes its surface, asking for a window
// smaller than the minimum leaves the view at its minimum size.
TEST_F(WaylandWindowMannersTest, CannotBeMadeSmallerThanTheMinimum) {
  auto shell = startShell(wayland_.environment().set("TB_WINDOW_PROBE_RESIZE", "200x150"));
  const auto report = waitForReport(*shell);
  ASSERT_FALSE(report.empty());
  ASSERT_EQ(report.at("display"), "GdkWaylandDisplay") << shell->standardError();
  // The view draws again once the resize is done: at the minimum, not at the size asked for.
  const std::string minimum = " " + std::to_string(tokbell::kMinimumViewWidth) + "x" +
                              std::to_string(tokbell::kMinimumViewHeight) + "@";
  std::vector<std::string> resized;
  EXPECT_TRUE(waitUntil([&] {
    resized.clear();
    for (const std::string& line : linesStartingWith(shell->outputLines(), "draw "))
      if (line.find(" 1280x720@") == std::string::npos) resized.push_back(line);
    return !resized.empty();
  })) << "no frame after the resize: "
      << shell->standardError();
  for (const std::string& line : resized) EXPECT_NE(line.find(minimum), std::string::npos) << line;
}

struct CloseKeyCase {
  const char* name;
  KeySym key;
};

class CloseKeyTest : public ShellWindowTest, public ::testing::WithParamInterface<CloseKeyCase> {};

// Checks that Ctrl+W and Ctrl+Q, pressed in the window, end the run as the window manager's close does:
// exit status 0.
TEST_P(CloseKeyTest, ClosesTheWindowAndExitsWithZero) {
  auto shell = startShell();
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  ASSERT_NE(waitForLineStartingWith(*shell, "draw 1 "), "");
  // Without a window manager the keyboard follows the pointer.
  const WindowRect rect = x_->rectOf(*window);
  x_->movePointer(rect.x + rect.width / 2, rect.y + rect.height / 2);
  x_->key(XK_Control_L, true);
  x_->key(GetParam().key, true);
  x_->key(GetParam().key, false);
  x_->key(XK_Control_L, false);
  EXPECT_EQ(shell->waitForExit(), 0) << shell->standardError();
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseKeyTest,
                         ::testing::Values(CloseKeyCase{"CtrlW", XK_w}, CloseKeyCase{"CtrlQ", XK_q}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Checks that the library hears the desktop's text scale from GDK_DPI_SCALE, as GTK's own labels follow it.
TEST_F(WindowMannersTest, TextScaleFollowsGdkDpiScale) {
  for (const auto& [scale, line] : {std::pair{"", "text_scale 1.00"}, std::pair{"1.5", "text_scale 1.50"},
                                    std::pair{"2", "text_scale 2.00"}}) {
    SCOPED_TRACE(line);
    Environment environment = shellEnvironment();
    if (*scale != '\0')
      environment.set("GDK_DPI_SCALE", scale);
    else
      environment.unset("GDK_DPI_SCALE");
    auto shell = startShell({}, environment);
    EXPECT_TRUE(waitForLine(*shell, line)) << shell->standardOutput();
    const auto window = waitForWindow(*shell);
    ASSERT_TRUE(window);
    x_->askToClose(*window);
    EXPECT_EQ(shell->waitForExit(), 0);
  }
}

}  // namespace
}  // namespace tbtest
