// The real program from the real bundle: its first screen, a tap on the woodblock, and the count kept across
// a restart, seen through its window, its output and its preferences file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/support/home_window.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

const std::filesystem::path kTokbell = std::filesystem::path(TB_BUNDLE_DIR) / "tokbell";
constexpr const char* kBounceEnd = "触发了。。。。";

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.started()) << "the test needs its own X server: " << xvfb_.error();
    x_ = std::make_unique<XConnection>(xvfb_.display());
    ASSERT_TRUE(x_->connected());
    ASSERT_TRUE(std::filesystem::exists(kTokbell)) << kTokbell;
  }

  // Starts the program and waits for its window and its first drawing of the woodblock.
  std::unique_ptr<ChildProcess> start(const std::string& name) {
    return start(name, x11Environment(home_, xvfb_));
  }
  std::unique_ptr<ChildProcess> start(const std::string& name, Environment environment) {
    auto app = launch(kTokbell, {}, std::move(environment), home_, name);
    EXPECT_TRUE(app->started()) << app->startError();
    const std::vector<Window> windows = x_->waitForWindowsOf(*app);
    EXPECT_EQ(windows.size(), 1u) << app->standardError();
    if (!windows.empty()) window_ = windows.front();
    EXPECT_TRUE(app->waitWhileRunning([&] { return app->printedLine("0.0"); }))
        << app->standardOutput() << app->standardError();
    EXPECT_TRUE(waitUntil([&] { return screenComplete(); })) << "the body never reached up to the top bar";
    return app;
  }

  bool screenComplete() { return HomeWindow(*x_, window_).complete(); }
  WindowRect windowRect() { return x_->rectOf(window_); }
  std::pair<int, int> bodyRows() { return HomeWindow(*x_, window_).bodyRows(); }

  void clickWoodblock() {
    ASSERT_GE(bodyRows().first, 0) << "no brand-red body";
    const auto [x, y] = HomeWindow(*x_, window_).woodblock();
    x_->click(x, y);
  }

  // The merit line's strip of the top bar, just above the body.
  std::vector<uint32_t> meritStrip() {
    const auto [top, bottom] = bodyRows();
    const WindowRect rect = windowRect();
    return x_->capture({rect.x, rect.y + std::max(0, top - 24), 320, 24});
  }

  // The stored credit, or nullopt while there is no preferences file with one.
  std::optional<long long> storedCredit() {
    const auto folder = home_.dataHome() / "com.quorrel.tokbell";
    if (!std::filesystem::is_directory(folder)) return std::nullopt;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      const auto document = nlohmann::json::parse(readFile(file.path()), nullptr, false);
      if (!document.is_object()) continue;
      for (const auto& [name, value] : document.items())
        if (name.size() >= 6 && name.compare(name.size() - 6, 6, "credit") == 0 && value.is_number_integer())
          return value.get<long long>();
    }
    return std::nullopt;
  }

  void closeAndExpectZero(ChildProcess& app) {
    x_->askToClose(window_);
    EXPECT_EQ(app.waitForExit(), 0) << app.standardError();
  }

  TestHome home_;
  XvfbServer xvfb_;
  std::unique_ptr<XConnection> x_;
  Window window_ = 0;
};

// Checks the first screen: a 1280x720 window titled "Tokbell" whose body is brand red, and the woodblock's
// resting offset printed as "0.0".
TEST_F(AppWindowTest, StartsWithTheTitledWindowOnABrandRedBody) {
  auto app = start("tokbell");
  ASSERT_TRUE(app->printedLine("0.0"));
  const WindowRect rect = windowRect();
  EXPECT_EQ(rect.width, 1280);
  EXPECT_EQ(rect.height, 720);
  EXPECT_EQ(x_->textProperty(window_, "_NET_WM_NAME"), "Tokbell");
  const auto [top, bottom] = bodyRows();
  EXPECT_GT(top, 0) << "the top bar sits above the body";
  EXPECT_EQ(x_->pixel(rect.x + 100, rect.y + (top + bottom) / 2), kBrandRed);
  // The woodblock, a 100x100 picture, sits in the middle of the body and is not brand red there (once its
  // picture is loaded).
  const int middle = (top + bottom) / 2;
  EXPECT_TRUE(waitUntil([&] { return x_->pixel(rect.x + 640, rect.y + middle) != kBrandRed; }))
      << "no woodblock in the middle of the body, rows " << top << " to " << bottom;
  closeAndExpectZero(*app);
}

// The mapped shared objects that a part of any of `parts` names.
std::vector<std::string> namedBy(const std::vector<std::string>& names,
                                 const std::vector<std::string>& parts) {
  std::vector<std::string> found;
  for (const auto& name : names)
    for (const auto& part : parts)
      if (name.find(part) != std::string::npos) found.push_back(name);
  return found;
}

// Checks what the program has mapped when its first frame is drawn and once the first screen is complete:
// neither time the HTTP client with its TLS stack (opened at the first update check) nor any GL library or
// driver (the program draws with cairo only); at the first frame also no GStreamer plugin (GStreamer starts
// and the players preroll after it) and no GdkPixbuf loader module (the window icon is set after it).
TEST_F(AppWindowTest, FirstFrameMapsNoHttpTlsGlOrAudioBackEnds) {
  const std::vector<std::string> never{"libcurl", "libssl", "libgnutls", "libnghttp2",
                                       "libGL",   "libEGL", "_dri.so"};
  const auto report = home_.root() / "first-frame-maps";
  auto app = start("tokbell", x11Environment(home_, xvfb_)
                                  .set("LD_PRELOAD", TB_FIRST_FRAME_PROBE)
                                  .set("TB_FIRST_FRAME_PROBE_REPORT", report.string()));
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(report); })) << "no report of the first frame";
  std::vector<std::string> at_first_frame;
  std::ifstream lines(report);
  for (std::string line; std::getline(lines, line);) at_first_frame.push_back(line);
  ASSERT_FALSE(namedBy(at_first_frame, {"libgtk-3"}).empty()) << "the report lists no GTK";

  auto unwanted = never;
  unwanted.insert(unwanted.end(), {"/gstreamer-1.0/", "/gdk-pixbuf-2.0/"});
  EXPECT_EQ(namedBy(at_first_frame, unwanted), std::vector<std::string>{});
  EXPECT_EQ(namedBy(mappedLibraries(app->pid()), never), std::vector<std::string>{});
  closeAndExpectZero(*app);
}

// Checks that a click on the woodblock prints the bounce from 0.0 up to -10.0 with the completion line,
// stores credit 1; that a restart shows the stored count and the next click stores 2.
TEST_F(AppWindowTest, ClickBouncesAndTheCountSurvivesARestart) {
  auto first = start("first");
  const auto strip_at_zero = meritStrip();
  const size_t printed_before = first->outputLines().size();
  clickWoodblock();
  ASSERT_TRUE(waitUntil([&] { return first->printedLine(kBounceEnd); })) << first->standardOutput();
  ASSERT_TRUE(waitUntil([&] { return storedCredit() == 1; })) << "stored: " << storedCredit().value_or(-1);

  // The bounce: offsets from 0.0 falling to -10.0, the completion line once, then the resting -10.0.
  ASSERT_TRUE(waitUntil([&] { return first->printedLine("-10.0"); }));
  const auto all = first->outputLines();
  const std::vector<std::string> bounce(all.begin() + static_cast<long>(printed_before), all.end());
  ASSERT_FALSE(bounce.empty());
  EXPECT_EQ(bounce.front(), "0.0");
  EXPECT_EQ(std::count(bounce.begin(), bounce.end(), kBounceEnd), 1);
  double previous = 1;
  bool ended = false;
  for (const auto& line : bounce) {
    if (line == kBounceEnd) {
      ended = true;
      continue;
    }
    const double offset = std::stod(line);
    if (!ended) {
      EXPECT_LE(offset, previous) << line;
    }
    previous = offset;
  }
  EXPECT_EQ(bounce.back(), "-10.0");

  std::vector<uint32_t> strip_at_one;
  ASSERT_TRUE(waitUntil([&] { return (strip_at_one = meritStrip()) != strip_at_zero; }))
      << "the count never changed";
  closeAndExpectZero(*first);

  auto second = start("second");
  EXPECT_TRUE(waitUntil([&] { return meritStrip() == strip_at_one; })) << "the restart does not show count 1";
  clickWoodblock();
  EXPECT_TRUE(waitUntil([&] { return storedCredit() == 2; })) << "stored: " << storedCredit().value_or(-1);
  closeAndExpectZero(*second);
}

// The woodblock's 100x100 place in the middle of the body, with a margin of 12 pixels all round (enough for
// the bounce's 10), in root coordinates.
WindowRect woodblockSurroundings(const WindowRect& window, std::pair<int, int> body) {
  const int centre_x = window.width / 2, centre_y = (body.first + body.second + 1) / 2;
  return {window.x + centre_x - 62, window.y + centre_y - 62, 124, 124};
}

// Checks that the woodblock is drawn where it rests, that a bounce leaves exactly the picture it started
// from, and that the picture comes back the same after another window covered it.
TEST_F(AppWindowTest, TheWoodblockRestsInPlaceAfterABounceAndAfterBeingCovered) {
  auto app = start("tokbell");
  const WindowRect area = woodblockSurroundings(windowRect(), bodyRows());
  std::vector<uint32_t> resting;
  ASSERT_TRUE(waitUntil([&] {
    resting = x_->capture(area);
    return std::count(resting.begin(), resting.end(), kBrandRed) < static_cast<long>(resting.size()) * 4 / 5;
  })) << "no woodblock drawn";
  // Everything not brand red lies within the picture's own 100x100 (and a pixel of antialiasing).
  int left = area.width, top = area.height, right = -1, bottom = -1;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      if (resting[static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x)] !=
          kBrandRed) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_GE(left, 11);
  EXPECT_GE(top, 11);
  EXPECT_LE(right, 112);
  EXPECT_LE(bottom, 112);
  EXPECT_GE(right - left, 80) << "the picture is cut";
  EXPECT_GE(bottom - top, 80) << "the picture is cut";

  clickWoodblock();
  ASSERT_TRUE(waitUntil([&] { return app->printedLine("-10.0"); })) << app->standardOutput();
  EXPECT_TRUE(waitUntil([&] { return x_->capture(area) == resting; })) << "the bounce left other pixels";

  // Another window over the woodblock, then gone: the program draws what it uncovers again.
  const Window cover =
      XCreateSimpleWindow(x_->display(), x_->root(), area.x, area.y, static_cast<unsigned>(area.width),
                          static_cast<unsigned>(area.height), 0, 0, 0x00ff00);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(x_->display(), cover, CWOverrideRedirect, &attributes);
  XMapRaised(x_->display(), cover);
  XSync(x_->display(), False);
  EXPECT_TRUE(waitUntil([&] { return x_->pixel(area.x + 62, area.y + 62) == 0x00ff00; })) << "not covered";
  XDestroyWindow(x_->display(), cover);
  XSync(x_->display(), False);
  EXPECT_TRUE(waitUntil([&] { return x_->capture(area) == resting; })) << "not drawn again as it was";
  closeAndExpectZero(*app);
}

// Checks that two windows open at once, each with its own count in memory, store every tap: the first
// window's later tap adds to what the second stored meanwhile instead of writing its own stale count.
TEST_F(AppWindowTest, TwoWindowsAtOnceStoreEveryTap) {
  auto first = start("first");
  const Window first_window = window_;
  clickWoodblock();
  ASSERT_TRUE(waitUntil([&] { return storedCredit() == 1; })) << "stored: " << storedCredit().value_or(-1);
  // The second window opens where the first is. Moved aside, the first can no longer show through the
  // second's place before the second has drawn, so the screen seen there is the second's own.
  XMoveWindow(x_->display(), first_window, 640, 360);
  XSync(x_->display(), False);

  auto second = start("second");
  clickWoodblock();
  ASSERT_TRUE(waitUntil([&] { return storedCredit() == 2; })) << "stored: " << storedCredit().value_or(-1);
  closeAndExpectZero(*second);

  // What the second window covered is drawn again before the click aims at the woodblock.
  window_ = first_window;
  ASSERT_TRUE(waitUntil([&] { return screenComplete(); })) << "the first window is not drawn again";
  clickWoodblock();
  EXPECT_TRUE(waitUntil([&] { return storedCredit() == 3; })) << "stored: " << storedCredit().value_or(-1);
  closeAndExpectZero(*first);
}

}  // namespace
}  // namespace tbtest
