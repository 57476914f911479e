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

#include "tests/shell/support/screen_reader.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/wait.h"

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

  // Starts the program; Orca then says `said`, in this order. Returns where the first of them was said, or
  // nothing when one never was (the test stops there: every later wait would run into the limit).
  std::optional<std::size_t> start(std::initializer_list<std::string> said) {
    const std::size_t from = session_.spoken().size();
    app_ = launch(kTokbell, {}, session_.environment(), session_.home(), "tokbell");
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

}  // namespace
}  // namespace tbtest
