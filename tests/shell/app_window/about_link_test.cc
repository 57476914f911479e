// The real window on the about screen: a press on "产品官网" reaches the desktop's default browser (here a
// recorder), links show the hand, the window carries the bundle's icon in a desktop whose icon theme does not
// know the application, no SVG library is mapped for any of it, and visits whose update check stalls leave
// nothing behind once they are closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "tests/plugins/http/scripted_https_server.h"
#include "tests/shell/support/recording_browser.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/process_usage.h"
#include "tests/support/wait.h"
#include "tokbell/web_addresses.h"

namespace tbtest {
namespace {

const std::filesystem::path kTokbell = std::filesystem::path(TB_BUNDLE_DIR) / "tokbell";

// The home screen's about button: the last of the four 45-pixel buttons, 16 pixels from the corner.
constexpr int kAboutButtonX = 1280 - 16 - 20, kAboutButtonY = 720 - 16 - 20;
// "产品官网", the second item of the about screen's centred row, in the middle of the body below the 56-high
// bar.
constexpr int kProductItemX = 612, kProductItemY = 56 + (720 - 56) / 2;
// The fish, the bar's one action: a 52-pixel circle 4 pixels from the right edge, in the middle of the bar.
constexpr int kFishX = 1280 - 4 - 26, kFishY = 56 / 2;

class AboutLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.started()) << "the test needs its own X server: " << xvfb_.error();
    ASSERT_TRUE(x_.connected());

    Environment environment = x11Environment(home_, xvfb_);
    browser_.configure(environment);
    // The visit's update check goes to a proxy on loopback instead of the network, where its TLS handshake
    // is never answered.
    environment.set("https_proxy", proxy_.url()).set("HTTPS_PROXY", proxy_.url());

    adjust(environment);
    app_ = launch(kTokbell, {}, environment, home_, "tokbell");
    ASSERT_TRUE(app_->started()) << app_->startError();
    const std::vector<Window> windows = x_.waitForWindowsOf(*app_);
    ASSERT_FALSE(windows.empty()) << app_->standardError();
    ASSERT_TRUE(waitUntil([&] { return app_->printedLine("0.0"); })) << app_->standardError();
    window_ = windows.front();
    rect_ = x_.rectOf(window_);
  }

  // A test's own changes to the program's environment.
  virtual void adjust(Environment&) {}

  // The about screen is up once the merit strip is gone: the body then reaches up to its 56-high bar.
  bool aboutShown() { return x_.pixel(rect_.x + 2, rect_.y + 60) == 0x842029; }

  void openAbout() {
    x_.click(rect_.x + kAboutButtonX, rect_.y + kAboutButtonY);
    ASSERT_TRUE(waitUntil([&] { return aboutShown(); })) << "the about screen did not open";
  }

  // Opens the about screen, waits until its check has reached the proxy and closes the screen with Escape.
  void visitWhileTheCheckStalls() {
    const int opened = proxy_.openedConnections();
    openAbout();
    ASSERT_TRUE(waitUntil([&] { return proxy_.openedConnections() > opened; }))
        << "no check reached the proxy";
    x_.key(XK_Escape, true);
    x_.key(XK_Escape, false);
    ASSERT_TRUE(waitUntil([&] { return !aboutShown(); })) << "the about screen did not close";
  }

  void closeAndExpectZero() {
    x_.askToClose(window_);
    EXPECT_EQ(app_->waitForExit(), 0) << app_->standardError();
  }

  TestHome home_;
  tokbell::testing::StalledProxy proxy_{home_.root()};
  XvfbServer xvfb_;
  XConnection x_{xvfb_.display()};
  RecordingBrowser browser_{home_};
  std::unique_ptr<ChildProcess> app_;
  Window window_ = 0;
  WindowRect rect_{};
};

TEST_F(AboutLinkTest, ProductWebsiteOpensInTheDefaultBrowser) {
  openAbout();
  x_.click(rect_.x + kProductItemX, rect_.y + kProductItemY);
  EXPECT_TRUE(waitUntil([&] { return !browser_.opened().empty(); })) << "the default handler never ran";
  EXPECT_EQ(browser_.opened(), std::vector<std::string>{tokbell::kProductWebsiteUrl});
  closeAndExpectZero();
}

// The program with a probe that makes its first drawing and its link opener's first launch throw.
class ThrowingAboutLinkTest : public AboutLinkTest {
 protected:
  void adjust(Environment& environment) override { environment.set("LD_PRELOAD", TB_THROW_PROBE); }
};

// Checks that an exception in the library's drawing and one in the link opener's handler each leave one
// line on standard error and a program that goes on: it shows the about screen, a second press on the link
// opens it, and closing the window ends the run with 0.
TEST_F(ThrowingAboutLinkTest, AThrowLeavesOneLineAndALivingProgram) {
  const std::string drawing = "tokbell: cannot draw a frame: the probe failed a drawing";
  const std::string launch = "tokbell: cannot answer a link call: the probe failed a launch";
  ASSERT_TRUE(app_->waitWhileRunning([&] {
    return app_->standardError().find(drawing) != std::string::npos;
  })) << app_->standardError();
  openAbout();
  x_.click(rect_.x + kProductItemX, rect_.y + kProductItemY);
  ASSERT_TRUE(app_->waitWhileRunning([&] { return app_->standardError().find(launch) != std::string::npos; }))
      << app_->standardError();
  EXPECT_EQ(browser_.opened(), std::vector<std::string>{}) << "the failed launch opened the address";

  x_.click(rect_.x + kProductItemX, rect_.y + kProductItemY);
  EXPECT_TRUE(waitUntil([&] { return !browser_.opened().empty(); }))
      << "the second press never reached the default handler";
  EXPECT_EQ(browser_.opened(), std::vector<std::string>{tokbell::kProductWebsiteUrl});

  // Each throw is one line; the failed answer reaches the library, which reports the link it could not open.
  std::vector<std::string> thrown;
  std::istringstream lines(app_->standardError());
  for (std::string line; std::getline(lines, line);)
    if (line.find("the probe failed") != std::string::npos) thrown.push_back(line);
  EXPECT_EQ(thrown, (std::vector<std::string>{drawing, launch}));
  EXPECT_NE(app_->standardError().find(std::string("tokbell: cannot open ") + tokbell::kProductWebsiteUrl +
                                       ": cannot answer a link call\n"),
            std::string::npos)
      << app_->standardError();
  closeAndExpectZero();
}

// Checks that the pointer turns into the hand over a link, as links do everywhere on the desktop, and back
// into the view's arrow beside it; the fish, which opens the icon's page, shows the same hand.
TEST_F(AboutLinkTest, PointerIsTheHandOverALink) {
  openAbout();
  x_.movePointer(rect_.x + 40, rect_.y + kProductItemY);
  ASSERT_TRUE(waitUntil([&] { return x_.cursorImage().width > 0; }));
  const CursorImage arrow = x_.cursorImage();
  x_.movePointer(rect_.x + kProductItemX, rect_.y + kProductItemY);
  EXPECT_TRUE(waitUntil([&] { return !(x_.cursorImage() == arrow); })) << "the pointer kept its look";
  const CursorImage hand = x_.cursorImage();
  x_.movePointer(rect_.x + 40, rect_.y + kProductItemY);
  EXPECT_TRUE(waitUntil([&] { return x_.cursorImage() == arrow; })) << "the hand stayed beside the link";
  x_.movePointer(rect_.x + kFishX, rect_.y + kFishY);
  EXPECT_TRUE(waitUntil([&] { return x_.cursorImage() == hand; })) << "the fish shows no hand";
  closeAndExpectZero();
}

// Checks that, started from the bundle with no icon theme that knows the application's icon, the window
// carries an icon all the same: the bundle's own picture.
TEST_F(AboutLinkTest, WindowIconComesFromTheBundle) {
  std::optional<std::vector<long>> icon;
  EXPECT_TRUE(waitUntil([&] { return (icon = x_.longProperty(window_, "_NET_WM_ICON")).has_value(); }))
      << "the window has no icon";
  // _NET_WM_ICON starts with the width and height of the first picture.
  ASSERT_TRUE(icon && icon->size() > 2);
  EXPECT_GT((*icon)[0], 0);
  EXPECT_GT((*icon)[1], 0);
  closeAndExpectZero();
}

// Checks that neither the home screen, once its window has its icon, nor the about screen maps librsvg or
// the XML and Unicode libraries that come with it: every picture they show is drawn from its compiled form.
TEST_F(AboutLinkTest, HomeAndAboutScreensMapNoSvgLibrary) {
  ASSERT_TRUE(waitUntil([&] { return x_.longProperty(window_, "_NET_WM_ICON").has_value(); }))
      << "the window has no icon";
  const auto svgLibraries = [&] {
    std::vector<std::string> found;
    for (const auto& name : mappedLibraries(app_->pid()))
      for (const char* part : {"librsvg", "libxml2", "libicuuc", "libpixbufloader-svg"})
        if (name.find(part) != std::string::npos) found.push_back(name);
    return found;
  };
  EXPECT_EQ(svgLibraries(), std::vector<std::string>{}) << "on the home screen";
  openAbout();
  // Its pictures are painted in the frame that shows it.
  EXPECT_EQ(svgLibraries(), std::vector<std::string>{}) << "on the about screen";
  closeAndExpectZero();
}

class StalledChecksTest : public AboutLinkTest {
 protected:
  // The sanitizer build holds freed memory back for a while, by design, which would hide whether memory
  // stays flat; the other runtimes ignore the variable.
  void adjust(Environment& environment) override { environment.set("ASAN_OPTIONS", "quarantine_size_mb=0"); }
};

// Checks that fifty visits whose update check stalls in the TLS handshake hold nothing once closed: the
// program's descriptors and resident memory stay where they were, and the proxy sees every connection end.
TEST_F(StalledChecksTest, FiftyClosedVisitsLeaveNothingBehind) {
  // The first visits load what every later one shares (libcurl, TLS, the screen's pictures).
  for (int visit = 0; visit < 5; ++visit) ASSERT_NO_FATAL_FAILURE(visitWhileTheCheckStalls());
  ASSERT_TRUE(waitUntil([&] { return proxy_.heldConnections() == 0; }));
  const std::size_t descriptors = openDescriptors(app_->pid());
  const std::size_t resident = residentKib(app_->pid());

  constexpr int kVisits = 50;
  for (int visit = 0; visit < kVisits; ++visit) {
    ASSERT_NO_FATAL_FAILURE(visitWhileTheCheckStalls());
    // The visit just closed may still be letting go; a leak holds one more connection with every visit, each
    // until the check's own time-outs, tens of seconds away.
    ASSERT_LE(proxy_.heldConnections(), 2) << "after visit " << visit;
  }
  EXPECT_TRUE(waitUntil([&] {
    return proxy_.heldConnections() == 0 && openDescriptors(app_->pid()) <= descriptors;
  })) << proxy_.heldConnections()
      << " connections held, " << openDescriptors(app_->pid()) << " descriptors open, " << descriptors
      << " before";
  const std::size_t grown = residentKib(app_->pid()) - std::min(resident, residentKib(app_->pid()));
  EXPECT_LT(grown, 10u * 1024) << "resident memory grew by " << grown << " KiB over " << kVisits << " visits";
  closeAndExpectZero();
}

}  // namespace
}  // namespace tbtest
