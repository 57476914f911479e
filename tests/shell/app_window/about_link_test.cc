// A press on "产品官网" in the real window reaches the desktop's default browser: here a recorder script that
// a temporary desktop registers for https addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/wait_until.h"
#include "tests/shell/support/x_connection.h"
#include "tokbell/web_addresses.h"

namespace tbtest {
namespace {

const std::filesystem::path kTokbell = std::filesystem::path(TB_BUNDLE_DIR) / "tokbell";

// The home screen's about button: the last of the four 39-pixel buttons, 16 pixels from the corner.
constexpr int kAboutButtonX = 1280 - 16 - 20, kAboutButtonY = 720 - 16 - 20;
// "产品官网", the second item of the about screen's centred row, in the middle of the body below the 56-high bar.
constexpr int kProductItemX = 612, kProductItemY = 56 + (720 - 56) / 2;

TEST(AboutLinkTest, ProductWebsiteOpensInTheDefaultBrowser) {
  TestHome home;
  XvfbServer xvfb;
  ASSERT_TRUE(xvfb.started()) << "the test needs its own X server: " << xvfb.error();
  XConnection x(xvfb.display());
  ASSERT_TRUE(x.connected());

  const auto desktop = home.root() / "desktop";
  // The recorder is the user's own default, in the data home's applications folder.
  const auto applications = home.dataHome() / "applications";
  for (const auto& folder : {applications, desktop / "config", desktop / "system-data", desktop / "system-config"})
    std::filesystem::create_directories(folder);
  const auto opened = desktop / "opened.txt";
  const auto script = desktop / "record-address";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened.string() << "\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::ofstream(applications / "tokbell-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << script.string()
      << "\" %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n";
  std::ofstream(desktop / "config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=tokbell-recorder.desktop\n"
         "x-scheme-handler/http=tokbell-recorder.desktop\n";

  Environment environment = x11Environment(home, xvfb);
  environment.set("XDG_DATA_DIRS", (desktop / "system-data").string())
      .set("XDG_CONFIG_HOME", (desktop / "config").string())
      .set("XDG_CONFIG_DIRS", (desktop / "system-config").string())
      .set("XDG_CURRENT_DESKTOP", "tokbell-test")
      // The visit's update check goes to a closed port on loopback instead of the network.
      .set("https_proxy", "http://127.0.0.1:9")
      .set("HTTPS_PROXY", "http://127.0.0.1:9");

  auto app = launch(kTokbell, {}, environment, home, "tokbell");
  ASSERT_TRUE(app->started()) << app->startError();
  std::vector<Window> windows;
  ASSERT_TRUE(waitUntil([&] { return !(windows = x.windowsOf(app->pid())).empty() || !app->running(); },
                        kStartLimit));
  ASSERT_TRUE(waitUntil([&] { return app->printedLine("0.0"); }, kStartLimit)) << app->standardError();
  const WindowRect rect = x.rectOf(windows.front());

  x.click(rect.x + kAboutButtonX, rect.y + kAboutButtonY);
  // The about screen is up once the merit strip is gone: the body then reaches up to its 56-high bar.
  ASSERT_TRUE(waitUntil([&] { return x.pixel(rect.x + 2, rect.y + 60) == 0x842029; }))
      << "the about screen did not open";
  x.click(rect.x + kProductItemX, rect.y + kProductItemY);
  std::string recorded;
  EXPECT_TRUE(waitUntil([&] {
    std::ifstream in(opened);
    std::getline(in, recorded);
    return !recorded.empty();
  })) << "the default handler never ran";
  EXPECT_EQ(recorded, tokbell::kProductWebsiteUrl);

  x.askToClose(windows.front());
  EXPECT_EQ(app->waitForExit(), 0) << app->standardError();
}

}  // namespace
}  // namespace tbtest
