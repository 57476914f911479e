// What a blind user hears: the real program under Orca on a desktop of the test's own, driven by the
// keyboard alone. Orca and its speech take seconds to start, so each test walks several steps in one session
// and waits for what Orca says, never for a time. Something that must not be said is looked for up to an
// utterance that has to come after it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/shell/support/recording_browser.h"
#include "tests/shell/support/screen_reader.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/update_endpoint.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tokbell/web_addresses.h"

namespace tbtest {
namespace {

const std::filesystem::path kTokbell = std::filesystem::path(TB_BUNDLE_DIR) / "tokbell";

class ScreenReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.started()) << session_.error();
    x_ = std::make_unique<XConnection>(session_.xvfb().display());
    ASSERT_TRUE(x_->connected());
  }

  void TearDown() override {
    if (app_) app_->stop();
  }

  // A test's own way of starting the program: its command line and changes to the desktop's environment.
  virtual std::vector<std::string> command() const { return {kTokbell.string()}; }
  virtual void adjust(Environment&) const {}

  // Starts the program; Orca then says `said`, in this order. Returns where the first of them was said, or
  // nothing when one never was (the test stops there: every later wait would run into the limit).
  std::optional<std::size_t> start(std::initializer_list<std::string> said) {
    const std::size_t from = session_.spoken().size();
    Environment environment = session_.environment();
    adjust(environment);
    const std::vector<std::string> argv = command();
    app_ = launch(argv.front(), {argv.begin() + 1, argv.end()}, environment, session_.home(), "tokbell");
    EXPECT_TRUE(app_->started()) << app_->startError();
    return expectSaid(from, said);
  }

  // Types `keysym` (with `modifier` held, if any); Orca then says `said`, as start() checks.
  std::optional<std::size_t> press(unsigned long keysym, std::initializer_list<std::string> said,
                                   unsigned long modifier = 0) {
    const std::size_t from = session_.spoken().size();
    if (modifier) x_->key(modifier, true);
    x_->key(keysym, true);
    x_->key(keysym, false);
    if (modifier) x_->key(modifier, false);
    return expectSaid(from, said);
  }

  std::optional<std::size_t> expectSaid(std::size_t from, std::initializer_list<std::string> said) {
    std::optional<std::size_t> first;
    std::size_t at = from;
    for (const std::string& text : said) {
      const auto found = session_.waitForSpeech(text, at);
      if (!found) {
        ADD_FAILURE() << "never said \"" << text << "\"; said:\n"
                      << session_.spokenSince(from) << "the program's errors:\n"
                      << (app_ ? app_->standardError() : "");
        return std::nullopt;
      }
      if (!first) first = found;
      at = *found + 1;
    }
    return first;
  }

  // Types `keysym` `times` times in a row, waiting for nothing in between.
  void typeQuickly(unsigned long keysym, int times) {
    for (int i = 0; i < times; ++i) {
      x_->key(keysym, true);
      x_->key(keysym, false);
    }
  }

  // The utterances between `from` and `to` that contain `text`.
  std::vector<std::string> saidContaining(const std::string& text, std::size_t from, std::size_t to) {
    std::vector<std::string> found;
    const auto& said = session_.spoken();
    for (std::size_t i = from; i < std::min(to, said.size()); ++i)
      if (said[i].find(text) != std::string::npos) found.push_back(said[i]);
    return found;
  }

  void writePreferences(const std::string& text) {
    const auto folder = session_.home().dataHome() / "com.quorrel.tokbell";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json") << text;
  }

  // How often the woodblock has finished a bounce.
  long bouncesEnded() const {
    const auto lines = app_->outputLines();
    return std::count(lines.begin(), lines.end(), "触发了。。。。");
  }

  ScreenReaderSession session_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> app_;
};

// Checks that the toggles are said with their true state every time, also once the reader has heard them
// on: sound starts on, auto-tap off.
TEST_F(ScreenReaderTest, TogglesAreSaidWithTheirTrueStateEveryTime) {
  ASSERT_TRUE(start({"Tokbell frame.", "木鱼 push button."}));
  // The first Tab only shows the ring where the focus is, on the woodblock; the next ones move it.
  x_->key(XK_Tab, true);
  x_->key(XK_Tab, false);
  ASSERT_TRUE(press(XK_Tab, {"重置功德 push button."}));
  ASSERT_TRUE(press(XK_Tab, {"自动Tokbell toggle button not pressed."}));
  ASSERT_TRUE(press(XK_space, {"pressed"}));
  ASSERT_TRUE(press(XK_space, {"not pressed"}));
  ASSERT_TRUE(press(XK_space, {"pressed"}));
  ASSERT_TRUE(press(XK_space, {"not pressed"}));
  ASSERT_TRUE(press(XK_Tab, {"声音 toggle button pressed."}));
  ASSERT_TRUE(press(XK_space, {"not pressed"}));
  ASSERT_TRUE(press(XK_space, {"pressed"}));
}

// Checks that the window names its focused control as plain GTK does, at start and whenever the window is
// focused again, and never the bare panel that holds the controls.
TEST_F(ScreenReaderTest, TheFocusedControlIsNamedAtStartAndWhenTheWindowIsFocusedAgain) {
  ASSERT_TRUE(start({"Tokbell frame.", "木鱼 push button."}));
  typeQuickly(XK_Tab, 1);  // shows the ring
  const auto moved = press(XK_Tab, {"重置功德 push button."});
  ASSERT_TRUE(moved);

  // Another program's window takes the focus, then Alt+Tab comes back.
  XConnection other(session_.xvfb().display());
  const Window elsewhere = other.openWindow("another program");
  ASSERT_TRUE(waitUntil([&] {
    const auto active = x_->longProperty(x_->root(), "_NET_ACTIVE_WINDOW");
    return active && !active->empty() && static_cast<Window>(active->front()) == elsewhere;
  })) << "the other window never took the focus";
  // Under load the window manager can miss a quick Alt+Tab, as a user's hurried one: press it again until
  // the focus has left the other window, then hear what coming back said.
  const std::size_t before_back = session_.spoken().size();
  const auto left_elsewhere = [&] {
    const auto active = x_->longProperty(x_->root(), "_NET_ACTIVE_WINDOW");
    return active && !active->empty() && static_cast<Window>(active->front()) != elsewhere;
  };
  for (int attempt = 0; attempt < 10 && !left_elsewhere(); ++attempt) {
    x_->key(XK_Alt_L, true);
    x_->key(XK_Tab, true);
    x_->key(XK_Tab, false);
    x_->key(XK_Alt_L, false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!left_elsewhere() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(left_elsewhere()) << "Alt+Tab never took the focus back";
  const auto back = expectSaid(before_back, {"Tokbell frame.", "重置功德 push button."});
  ASSERT_TRUE(back);
  EXPECT_EQ(saidContaining("panel", 0, session_.spoken().size()), std::vector<std::string>{})
      << session_.spokenSince(0);
}

// Checks that a tap speaks the new count once it stands, a quick burst of taps only the last one, and that
// the count as loaded at start is not spoken.
TEST_F(ScreenReaderTest, TapsSpeakTheCountTheyLeaveOnceItStands) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_TRUE(start({"Tokbell frame.", "木鱼 push button."}));
  const auto tapped = press(XK_space, {"当前功德: 6."});
  ASSERT_TRUE(tapped);
  typeQuickly(XK_space, 3);
  const auto burst = expectSaid(*tapped + 1, {"当前功德: 9."});
  ASSERT_TRUE(burst);
  typeQuickly(XK_Tab, 1);
  const auto moved = press(XK_Tab, {"重置功德 push button."});
  ASSERT_TRUE(moved);
  EXPECT_EQ(saidContaining("当前功德", 0, *moved), (std::vector<std::string>{"当前功德: 6.", "当前功德: 9."}))
      << session_.spokenSince(0);
}

// Checks that auto-tap says its true state and both of its messages, and that its ticks, which count and
// bounce every two seconds, do not speak over everything else.
TEST_F(ScreenReaderTest, AutoTapSaysItsStateAndItsMessagesButNotItsTicks) {
  ASSERT_TRUE(start({"Tokbell frame.", "木鱼 push button."}));
  typeQuickly(XK_Tab, 1);
  ASSERT_TRUE(press(XK_Tab, {"重置功德 push button."}));
  ASSERT_TRUE(press(XK_Tab, {"自动Tokbell toggle button not pressed."}));
  const auto on = press(XK_space, {"pressed", "已开启自动Tokbell."});
  ASSERT_TRUE(on);
  ASSERT_TRUE(app_->waitWhileRunning([&] { return bouncesEnded() >= 2; })) << "auto-tap never ticked twice";
  ASSERT_TRUE(press(XK_space, {"not pressed", "已关闭自动Tokbell."}));
  const auto moved = press(XK_Tab, {"声音 toggle button pressed."});
  ASSERT_TRUE(moved);
  EXPECT_EQ(saidContaining("当前功德", *on, *moved), std::vector<std::string>{}) << session_.spokenSince(*on);
}

// Checks that the reset dialog is said with its title, question and focused button, and that a confirmed
// reset speaks its result before the focus is back on the reset button.
TEST_F(ScreenReaderTest, AConfirmedResetSpeaksTheCountItLeaves) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_TRUE(start({"Tokbell frame.", "木鱼 push button."}));
  typeQuickly(XK_Tab, 1);
  ASSERT_TRUE(press(XK_Tab, {"重置功德 push button."}));
  ASSERT_TRUE(press(XK_space, {"重置 dialog 您确定要重置功德吗?", "取消 push button."}));
  ASSERT_TRUE(press(XK_Tab, {"确定 push button."}));
  ASSERT_TRUE(press(XK_space, {"重置功德 push button.", "当前功德: 0."}));
}

// The about screen, with the update endpoint the build compiled in served inside a network of the test's
// own (nothing of the check leaves the machine) and a recorder as the desktop's browser.
class AboutScreenReaderTest : public ScreenReaderTest {
 protected:
  std::vector<std::string> command() const override { return endpoint_->inside(ScreenReaderTest::command()); }
  void adjust(Environment& environment) const override { browser_.configure(environment); }

  // Starts the program with the endpoint answering `latest`, and opens the about screen from the home
  // screen by the keyboard; Orca then says `said` there.
  std::optional<std::size_t> openAboutWith(const std::string& latest,
                                           std::initializer_list<std::string> said) {
    endpoint_ = std::make_unique<UpdateEndpoint>(session_.home().root(), latest);
    if (!endpoint_->started()) {
      ADD_FAILURE() << endpoint_->error();
      return std::nullopt;
    }
    if (!start({"Tokbell frame."}) || !press(XK_Tab, {"木鱼 push button."})) return std::nullopt;
    for (const char* control : {"重置功德 push button.", "自动Tokbell toggle button not pressed.",
                                "声音 toggle button pressed.", "关于 push button."})
      if (!press(XK_Tab, {control})) return std::nullopt;
    return press(XK_space, said);
  }

  // The version the bundle's record gives, as the about screen shows it.
  static std::string installedVersion() {
    const auto record = nlohmann::json::parse(
        readFile(std::filesystem::path(TB_BUNDLE_DIR) / "data" / "assets" / "version.json"), nullptr, false);
    const bool given = record.is_object() && record.contains("version") && record["version"].is_string();
    return given ? record["version"].get<std::string>() : "";
  }

  RecordingBrowser browser_{session_.home()};
  std::unique_ptr<UpdateEndpoint> endpoint_;
};

// Checks that each of the four links is said as a link by Tab, the fish's too, and that flat review reads the
// row of the items with the version, as a sighted user sees it; Escape then returns to the home screen, where
// Orca names the focused control. The endpoint offers the installed version, so no prompt comes.
TEST_F(AboutScreenReaderTest, LinksAndVersionAreSaidByTabAndFlatReview) {
  const std::string installed = installedVersion();
  ASSERT_FALSE(installed.empty()) << "the bundle has no version record";
  ASSERT_TRUE(openAboutWith(installed, {"返回 push button."}));
  for (const char* link : {"图标来源 link.", "隐私政策 link.", "产品官网 link.", "作者官网 link."})
    ASSERT_TRUE(press(XK_Tab, {link}));
  // Flat review's current line, where the focus is.
  ASSERT_TRUE(press(XK_KP_Up, {"隐私政策 产品官网 作者官网 版本 " + installed}));
  ASSERT_TRUE(press(XK_Escape, {"关于 push button."}));
  EXPECT_EQ(browser_.opened(), std::vector<std::string>{});
}

// Checks that the update prompt, which the real check brings up against the endpoint the build compiled in,
// is said with its title, its text with the version and its button; that the button opens the product
// website in the desktop's browser and closes the prompt over the about screen, which stays until Escape.
TEST_F(AboutScreenReaderTest, UpdatePromptIsSaidAndItsButtonOpensTheProductWebsite) {
  ASSERT_TRUE(
      openAboutWith("1.0.1-test", {"升级提示 dialog 有最新版本 v1.0.1-test", "确认升级 push button."}));
  ASSERT_TRUE(press(XK_space, {"返回 push button."}));
  EXPECT_TRUE(waitUntil([&] { return !browser_.opened().empty(); })) << "the browser was never asked";
  EXPECT_EQ(browser_.opened(), std::vector<std::string>{tokbell::kProductWebsiteUrl});
  ASSERT_TRUE(press(XK_Escape, {"关于 push button."}));

  const auto requests = endpoint_->requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string host;
  for (const auto& header : requests[0]["headers"])
    if (header[0] == "Host") host = header[1];
  EXPECT_EQ("https://" + host + requests[0]["path"].get<std::string>(), tokbell::kUpdateEndpointUrl);
}

}  // namespace
}  // namespace tbtest
