// The title-bar rule: a plain title under any X11 window manager but GNOME Shell, a header bar otherwise.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/shell/window/shell_window_fixture.h"

namespace tbtest {
namespace {

// Bits of _MOTIF_WM_HINTS: flags come first, decorations third.
constexpr long kMotifDecorationsFlag = 1L << 1;

// Whether the window asks the window manager for no decorations, as GTK does for client-side ones.
bool asksForNoDecorations(XConnection& x, Window window) {
  const auto hints = x.longProperty(window, "_MOTIF_WM_HINTS");
  return hints && hints->size() >= 3 && ((*hints)[0] & kMotifDecorationsFlag) && (*hints)[2] == 0;
}

struct WindowManagerCase {
  const char* label;
  bool runs;                        // whether a window manager announces itself at all
  std::optional<std::string> name;  // its _NET_WM_NAME
  bool header_bar;
};

void PrintTo(const WindowManagerCase& wm, std::ostream* out) {
  *out << wm.label;
}

class TitleBarTest : public ShellWindowTest, public ::testing::WithParamInterface<WindowManagerCase> {};

// Checks that only a window manager whose name is exactly "GNOME Shell" gets the header bar: with a plain
// title the window carries the title itself and leaves decorations to the window manager; with the header bar
// the bar carries the title and a shown, laid-out close button and the window asks for no decorations of its
// own (GTK mirrors the bar's title into the window's, so the window title is no sign either way).
TEST_P(TitleBarTest, FollowsTheWindowManagersName) {
  const WindowManagerCase& wm = GetParam();
  std::unique_ptr<StandInWindowManager> manager;
  if (wm.runs) {
    manager = std::make_unique<StandInWindowManager>(xvfb_.display(), wm.name);
    ASSERT_TRUE(manager->running());
  }
  auto shell = startShell({}, withWindowProbe(shellEnvironment(), reportPath("window")));
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  const auto report = waitForReport(reportPath("window"));

  if (wm.header_bar) {
    EXPECT_EQ(report.at("titlebar"), "GtkHeaderBar");
    EXPECT_EQ(report.at("titlebar-title"), "Tokbell");
    EXPECT_EQ(report.at("titlebar-visible"), "yes");
    EXPECT_EQ(report.at("show-close-button"), "yes");
    EXPECT_NE(report.at("close-button"), "none");
    EXPECT_TRUE(asksForNoDecorations(*x_, *window));
  } else {
    EXPECT_EQ(report.at("titlebar"), "none");
    EXPECT_EQ(report.at("window-title"), "Tokbell");
    EXPECT_EQ(x_->textProperty(*window, "_NET_WM_NAME"), "Tokbell");
    EXPECT_FALSE(asksForNoDecorations(*x_, *window));
  }
  EXPECT_EQ(report.at("default-size"), "1280x720");
  EXPECT_EQ(report.at("focus"), "TbView");
}

INSTANTIATE_TEST_SUITE_P(
    X11, TitleBarTest,
    ::testing::Values(WindowManagerCase{"NoWindowManager", false, std::nullopt, false},
                      WindowManagerCase{"AnotherWindowManager", true, "Xfwm4", false},
                      WindowManagerCase{"NameInOtherCase", true, "gnome shell", false},
                      WindowManagerCase{"NameWithTrailingSpace", true, "GNOME Shell ", false},
                      WindowManagerCase{"WindowManagerWithoutName", true, std::nullopt, false},
                      WindowManagerCase{"GnomeShell", true, "GNOME Shell", true}),
    [](const ::testing::TestParamInfo<WindowManagerCase>& tested) {
      return std::string(tested.param.label);
    });

using HeaderBarCloseTest = ShellWindowTest;

// Checks that the header bar's close button is a working one: a real click on it closes the window and the
// program exits with status 0.
TEST_F(HeaderBarCloseTest, ClickOnCloseButtonEndsTheRunWithStatusZero) {
  StandInWindowManager manager(xvfb_.display(), "GNOME Shell");
  auto shell = startShell({}, withWindowProbe(shellEnvironment(), reportPath("window")));
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  const auto report = waitForReport(reportPath("window"));
  std::istringstream button(report.at("close-button"));
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(button >> x >> y >> width >> height) << report.at("close-button");
  ASSERT_GT(width, 0);

  const WindowRect rect = x_->rectOf(*window);
  x_->click(rect.x + x + width / 2, rect.y + y + height / 2);
  EXPECT_EQ(shell->waitForExit(), 0) << shell->standardError();
}

using WaylandTitleBarTest = WaylandShellTest;

// Checks that on Wayland (headless weston) the window gets the header bar with its title and close button.
TEST_F(WaylandTitleBarTest, UsesTheHeaderBar) {
  auto shell = startShell();
  const auto report = waitForReport(*shell);
  ASSERT_FALSE(report.empty());

  EXPECT_EQ(report.at("display"), "GdkWaylandDisplay");
  EXPECT_EQ(report.at("titlebar"), "GtkHeaderBar");
  EXPECT_EQ(report.at("titlebar-title"), "Tokbell");
  EXPECT_EQ(report.at("show-close-button"), "yes");
  EXPECT_NE(report.at("close-button"), "none");
  EXPECT_EQ(report.at("child"), "TbView");
  EXPECT_TRUE(waitUntil([&] { return !linesStartingWith(shell->outputLines(), "draw 1 ").empty(); }))
      << "the view drew no frame on Wayland: " << shell->standardError();
}

}  // namespace
}  // namespace tbtest
