// Real input through the X server reaching the library as its pointer and key events; drawing at scale 2.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/shell/window/shell_window_fixture.h"

namespace tbtest {
namespace {

class InputTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    if (HasFatalFailure()) return;
    shell_ = startShell();
    const auto window = waitForWindow(*shell_);
    ASSERT_TRUE(window);
    ASSERT_NE(waitForLineStartingWith(*shell_, "draw 1 "), "");
    origin_ = x_->rectOf(*window);
  }

  size_t count(const std::string& prefix) { return linesStartingWith(shell_->outputLines(), prefix).size(); }

  std::unique_ptr<ChildProcess> shell_;
  WindowRect origin_{};
};

// Checks that a click gives one press and one release at the view's coordinates, with the primary button.
TEST_F(InputTest, ClickGivesPressAndRelease) {
  x_->click(origin_.x + 100, origin_.y + 200);
  ASSERT_TRUE(waitForLine(*shell_, "pointer up x=100 y=200 button=1"));
  const auto lines = shell_->outputLines();
  EXPECT_LT(indexOf(lines, "pointer down x=100 y=200 button=1"),
            indexOf(lines, "pointer up x=100 y=200 button=1"));
  EXPECT_GE(indexOf(lines, "pointer down x=100 y=200 button=1"), 0);
}

// Checks that a double click reaches the library as two presses: GDK's extra double-click event is not a
// press.
TEST_F(InputTest, DoubleClickGivesTwoPressesOnly) {
  x_->click(origin_.x + 50, origin_.y + 60);
  x_->click(origin_.x + 50, origin_.y + 60);
  x_->click(origin_.x + 400, origin_.y + 300);  // a later click marks the end of the double click's events
  ASSERT_TRUE(waitForLine(*shell_, "pointer up x=400 y=300 button=1"));
  EXPECT_EQ(count("pointer down x=50 y=60 "), 2u) << shell_->standardOutput();
  EXPECT_EQ(count("pointer up x=50 y=60 "), 2u);
}

// Checks that moving the pointer is reported without a button, and with the button while it is held.
TEST_F(InputTest, MotionCarriesTheHeldButton) {
  x_->movePointer(origin_.x + 300, origin_.y + 310);
  ASSERT_TRUE(waitForLine(*shell_, "pointer move x=300 y=310 button=0"));
  x_->pressButton(1);
  x_->movePointer(origin_.x + 320, origin_.y + 330);
  ASSERT_TRUE(waitForLine(*shell_, "pointer move x=320 y=330 button=1"));
  x_->releaseButton(1);
  ASSERT_TRUE(waitForLine(*shell_, "pointer up x=320 y=330 button=1"));
}

// Checks that keys reach the library with their keyval and modifiers, and that the presses the X server's
// auto-repeat adds while a key is held count as repeats.
TEST_F(InputTest, KeysCarryKeyvalModifiersAndRepeat) {
  x_->movePointer(origin_.x + 640, origin_.y + 360);
  x_->key(XK_a, true);
  x_->key(XK_a, false);
  ASSERT_TRUE(waitForLine(*shell_, "key up keyval=0x61 mods=0 repeat=0"));
  EXPECT_GE(indexOf(shell_->outputLines(), "key down keyval=0x61 mods=0 repeat=0"), 0);

  x_->key(XK_Shift_L, true);
  x_->key(XK_b, true);
  x_->key(XK_b, false);
  x_->key(XK_Shift_L, false);
  ASSERT_TRUE(waitForLine(*shell_, "key down keyval=0x42 mods=1 repeat=0")) << "Shift+b";

  x_->key(XK_c, true);
  ASSERT_TRUE(waitForLine(*shell_, "key down keyval=0x63 mods=0 repeat=1")) << "held long enough to repeat";
  x_->key(XK_c, false);
  ASSERT_TRUE(waitForLine(*shell_, "key up keyval=0x63 mods=0 repeat=0"));
  EXPECT_EQ(count("key down keyval=0x63 mods=0 repeat=0"), 1u) << shell_->standardOutput();
  // X reports a held key as releases and presses in pairs; the engine must not take those for new presses.
  const auto lines = shell_->outputLines();
  EXPECT_EQ(indexOf(lines, "key down keyval=0x63 mods=0 repeat=0") + 1,
            indexOf(lines, "key down keyval=0x63 mods=0 repeat=1"))
      << shell_->standardOutput();
}

// Checks that at scale 2 the library is told scale 2 with the logical size, and draws device pixels at that
// scale: its 10-pixel marker covers 20 device pixels.
TEST(ScaleTest, DrawsAtTheWindowsScaleFactor) {
  XvfbServer xvfb("2800x1600x24");
  ASSERT_TRUE(xvfb.started()) << xvfb.error();
  XConnection x(xvfb.display());
  ASSERT_TRUE(x.connected());
  TestHome home;
  auto shell = launch(kTestShell, {}, x11Environment(home, xvfb).set("GDK_SCALE", "2"), home, "tokbell");
  std::vector<Window> windows;
  ASSERT_TRUE(waitUntil([&] { return !(windows = x.windowsOf(shell->pid())).empty(); }))
      << shell->standardError();
  ASSERT_TRUE(waitUntil([&] { return !linesStartingWith(shell->outputLines(), "draw 1 ").empty(); }));

  const auto lines = shell->outputLines();
  EXPECT_GE(indexOf(lines, "metrics 1280x720@2"), 0) << shell->standardOutput();
  EXPECT_EQ(linesStartingWith(lines, "draw 1 ").front().rfind("draw 1 1280x720@2 ", 0), 0u);
  const WindowRect rect = x.rectOf(windows.front());
  EXPECT_EQ(rect.width, 2560);
  EXPECT_EQ(rect.height, 1440);
  EXPECT_TRUE(waitUntil([&] { return x.pixel(rect.x + 19, rect.y + 19) == kMarkerPixel; }))
      << std::hex << x.pixel(rect.x + 19, rect.y + 19);
  EXPECT_EQ(x.pixel(rect.x + 21, rect.y + 21), kBackgroundPixel);
  EXPECT_EQ(x.pixel(rect.x + 2559, rect.y + 1439), kBackgroundPixel);
}

}  // namespace
}  // namespace tbtest
