// The installed desktop entry and AppStream record: valid for the freedesktop tools, and naming the installed
// link, icon, entry and release.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "app/brand.h"
#include "shell/window_geometry.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const fs::path kPrefix = TB_INSTALLED_PREFIX;
const std::string kAppId = TB_APP_ID;
const fs::path kEntry = kPrefix / "share/applications" / (kAppId + ".desktop");
const fs::path kMetainfo = kPrefix / "share/metainfo" / (kAppId + ".metainfo.xml");

class DesktopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kEntry)) << kEntry << " is missing: the install.copy test installs it";
    ASSERT_TRUE(fs::exists(kMetainfo)) << kMetainfo << " is missing: the install.copy test installs it";
  }
};

// The first capture of `pattern` in `text`, or "".
std::string firstMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// Checks that desktop-file-validate accepts the entry without a single remark.
TEST_F(DesktopFiles, EntryPassesDesktopFileValidate) {
  const CommandResult validate = runCommand({"desktop-file-validate", kEntry.string()});
  EXPECT_EQ(validate.status, 0) << validate.output << validate.errors;
  EXPECT_EQ(validate.output + validate.errors, "");
}

// Checks that appstreamcli accepts the record without a single remark, pedantic ones included (offline: the
// home page and the screenshot are not fetched).
TEST_F(DesktopFiles, MetainfoPassesAppstreamValidate) {
  const CommandResult validate =
      runCommand({"appstreamcli", "validate", "--pedantic", "--no-net", kMetainfo.string()});
  EXPECT_EQ(validate.status, 0) << validate.output << validate.errors;
  for (const std::string& line : splitLines(validate.output + validate.errors))
    EXPECT_FALSE(line.size() > 1 && line[1] == ':') << line;
}

// Checks what a software centre shows beyond the text: the README's picture, shipped with the program, as
// the screenshot; the brand red on a dark desktop and a lighter tint on a light one; pointer and keyboard;
// and a display that holds the smallest window.
TEST_F(DesktopFiles, MetainfoShowsTheShippedScreenshotTheBrandAndTheInputItTakes) {
  const std::string record = readFile(kMetainfo);
  const std::string image =
      firstMatch(record, "<screenshot type=\"default\">[\\s\\S]*<image>([^<]*)</image>");
  EXPECT_EQ(image, TB_SCREENSHOT_URL);
  const fs::path shipped = kPrefix / "share/doc/tokbell/screenshots" / fs::path(image).filename();
  EXPECT_EQ(readFile(shipped), readFile(fs::path(TB_SOURCE_DIR) / "docs/home.png")) << shipped;

  char brand[8];
  std::snprintf(brand, sizeof brand, "#%06x", tokbell::brandRed.argb & 0xFFFFFF);
  EXPECT_EQ(firstMatch(record, "<color type=\"primary\" scheme_preference=\"dark\">([^<]*)</color>"), brand);
  const std::string light =
      firstMatch(record, "<color type=\"primary\" scheme_preference=\"light\">(#[0-9a-f]{6})</color>");
  ASSERT_EQ(light.size(), 7u) << record;
  EXPECT_GT(std::stoi(light.substr(1, 2), nullptr, 16), 0x84) << "lighter than the brand red";

  const std::string supports = firstMatch(record, "<supports>([\\s\\S]*)</supports>");
  EXPECT_NE(supports.find("<control>pointing</control>"), std::string::npos) << supports;
  EXPECT_NE(supports.find("<control>keyboard</control>"), std::string::npos) << supports;
  const std::string length = firstMatch(record, "<display_length compare=\"ge\">([0-9]+)</display_length>");
  ASSERT_FALSE(length.empty()) << record;
  EXPECT_GE(std::stoi(length), tokbell::kMinimumViewHeight + 40) << "the smallest window and a title bar";
  EXPECT_GE(std::stoi(length), tokbell::kMinimumViewWidth);
}

// Checks the entry as GIO reads it for a menu: it launches the prefix's bin/tokbell, shows Tokbell with the
// installed icon, and names the window class the program's windows carry.
TEST_F(DesktopFiles, EntryLaunchesTheInstalledLinkWithTheInstalledIcon) {
  g_autoptr(GDesktopAppInfo) entry = g_desktop_app_info_new_from_filename(kEntry.c_str());
  ASSERT_NE(entry, nullptr) << "GIO cannot read " << kEntry;
  EXPECT_EQ(fs::path(g_app_info_get_executable(G_APP_INFO(entry))), kPrefix / "bin" / "tokbell");
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(entry)), "Tokbell");
  EXPECT_TRUE(g_app_info_should_show(G_APP_INFO(entry)));

  g_autofree gchar* icon = g_desktop_app_info_get_string(entry, "Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon, kAppId);
  EXPECT_TRUE(fs::exists(kPrefix / "share/icons/hicolor/48x48/apps" / (kAppId + ".png")));
  EXPECT_TRUE(fs::exists(kPrefix / "share/icons/hicolor/scalable/apps" / (kAppId + ".svg")));

  // GTK names an X11 window's class after the program, which the link keeps as "tokbell".
  EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(entry), "tokbell");
}

// Checks that the record belongs to the installed entry and announces the project's version as a release.
TEST_F(DesktopFiles, MetainfoNamesTheEntryAndTheProjectsRelease) {
  const std::string record = readFile(kMetainfo);
  EXPECT_EQ(firstMatch(record, "<id>([^<]*)</id>"), kAppId);
  EXPECT_EQ(firstMatch(record, "<launchable type=\"desktop-id\">([^<]*)</launchable>"),
            kEntry.filename().string());
  EXPECT_EQ(firstMatch(record, "<release version=\"([^\"]*)\""), TB_PROJECT_VERSION);
  EXPECT_NE(firstMatch(record, "<release [^>]*date=\"([0-9]{4}-[0-9]{2}-[0-9]{2})\""), "");
  EXPECT_EQ(firstMatch(record, "<binary>([^<]*)</binary>"), "tokbell");
  EXPECT_TRUE(fs::exists(kPrefix / "bin" / firstMatch(record, "<binary>([^<]*)</binary>")));
}

}  // namespace
}  // namespace tbtest
