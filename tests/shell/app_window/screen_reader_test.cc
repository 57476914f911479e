// What a blind user hears: the real program under Orca on a desktop of the test's own, driven by the
// keyboard alone. Orca and its speech take seconds to start, so each test walks several steps in one session
// and waits for what Orca says, never for a time. Something that must not be said is looked for up to an
// utterance that has to come after it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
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
