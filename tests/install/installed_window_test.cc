// The installed copy started through its bin/tokbell link: its window, a counted tap, and the names and icon
// a dock matches against the desktop entry, under X11 and under Wayland.
#include <X11/Xatom.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/install/support/program_window.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const fs::path kPrefix = TB_INSTALLED_PREFIX;
const fs::path kProgram = kPrefix / "bin" / "tokbell";
const std::string kAppId = TB_APP_ID;

class InstalledWindow : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    ASSERT_TRUE(fs::is_symlink(kProgram)) << kProgram << " is missing: the install.copy test installs it";
  }
};

// A string key of the installed desktop entry, or "".
std::string entryKey(const char* key) {
  g_autoptr(GKeyFile) entry = g_key_file_new();
  const fs::path path = kPrefix / "share/applications" / (kAppId + ".desktop");
  if (!g_key_file_load_from_file(entry, path.c_str(), G_KEY_FILE_NONE, nullptr)) return {};
  g_autofree gchar* value = g_key_file_get_string(entry, "Desktop Entry", key, nullptr);
  return value ? value : "";
}

struct IconHeader {
  long width, height;
  long items;  // in the whole property
};

// The size of the first image in _NET_WM_ICON, and how many 32-bit items the property holds in all.
std::optional<IconHeader> iconHeader(XConnection& x, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining_bytes = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(x.display(), "_NET_WM_ICON", False);
  if (XGetWindowProperty(x.display(), window, atom, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                         &remaining_bytes, &data) != Success ||
      type != XA_CARDINAL || format != 32 || count != 2) {
    if (data) XFree(data);
    return std::nullopt;
  }
  const long* items = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
  const IconHeader header{items[0], items[1], static_cast<long>(2 + remaining_bytes / 4)};
  XFree(data);
  return header;
}

// Checks that the copy started through the link opens its 1280x720 window with the woodblock (so it found its
// libraries and assets), counts a click on the woodblock with the bounce and the stored merit, and exits
// cleanly.
TEST_F(InstalledWindow, StartsFromTheLinkAndCountsAClick) {
  auto program = start(kProgram, desktopEnvironment(kPrefix / "share"), "installed");
  const auto window = waitForHomeScreen(*program);
  ASSERT_TRUE(window);
  const WindowRect rect = x_->rectOf(*window);
  EXPECT_EQ(rect.width, kWindowWidth);
  EXPECT_EQ(rect.height, kWindowHeight);
  EXPECT_EQ(storedCredit(), std::nullopt) << "a fresh data home holds no merit yet";

  clickWoodblock(*window);
  EXPECT_TRUE(waitUntil([&] { return program->printedLine(kBounceEnd); })) << program->standardOutput();
  EXPECT_TRUE(waitUntil([&] { return storedCredit() == 1; })) << "stored: " << storedCredit().value_or(-1);
  closeAndExpectCleanExit(*program, *window);
}

// Checks that the window's X11 class is the one the desktop entry names, so a dock groups it under the entry.
TEST_F(InstalledWindow, CarriesTheEntrysWindowClass) {
  auto program = start(kProgram, desktopEnvironment(kPrefix / "share"), "installed");
  const auto window = waitForHomeScreen(*program);
  ASSERT_TRUE(window);
  const std::string startup_class = entryKey("StartupWMClass");
  ASSERT_NE(startup_class, "");
  EXPECT_EQ(wmClassInstance(*x_, *window), startup_class);
}

// Checks that the window carries the installed application icon (_NET_WM_ICON: width, height, then the
// pixels), the installed bundle's pictures of it.
TEST_F(InstalledWindow, ShowsTheApplicationIcon) {
  auto program = start(kProgram, desktopEnvironment(kPrefix / "share"), "installed");
  const auto window = waitForHomeScreen(*program);
  ASSERT_TRUE(window);
  std::optional<IconHeader> icon;
  // Set once the first frame is on screen.
  ASSERT_TRUE(waitUntil([&] { return (icon = iconHeader(*x_, *window)).has_value(); }))
      << "the window has no icon";
  EXPECT_GT(icon->width, 0);
  EXPECT_EQ(icon->width, icon->height);
  EXPECT_GE(icon->items, 2 + icon->width * icon->height) << "the icon's pixels are missing";
}

// Checks that under Wayland the toplevel's app id, the last one the program sets, is the desktop entry's
// name, the only thing a Wayland dock can match the window by.
TEST(InstalledWaylandWindow, NamesItsToplevelAfterTheDesktopEntry) {
  ASSERT_TRUE(fs::is_symlink(kProgram)) << kProgram << " is missing: the install.copy test installs it";
  WaylandSession wayland;
  ASSERT_TRUE(wayland.started()) << "the test needs its own compositor: " << wayland.error();
  Environment environment = wayland.environment();
  environment.set("XDG_DATA_DIRS", (kPrefix / "share").string() + ":/usr/local/share:/usr/share")
      .set("TOKBELL_AUDIO_SINK", "fakesink")
      .set("WAYLAND_DEBUG", "client");
  auto program = wayland.launch(kProgram, std::move(environment), "wayland");
  ASSERT_TRUE(program->started()) << program->startError();

  // The home screen is built once the window is set up: every app id it sets has been sent by then.
  ASSERT_TRUE(program->waitWhileRunning([&] { return program->printedLine("0.0"); }) && program->running())
      << program->standardError();
  const std::string protocol = program->standardError();
  const std::regex set_app_id("xdg_toplevel@[0-9]+\\.set_app_id\\(\"([^\"]*)\"\\)");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(protocol.begin(), protocol.end(), set_app_id);
       it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1].str());
  ASSERT_FALSE(ids.empty()) << "the program set no app id on its toplevel";
  EXPECT_EQ(ids.back(), kAppId) << "app ids set, in order: " << ::testing::PrintToString(ids);
}

}  // namespace
}  // namespace tbtest
