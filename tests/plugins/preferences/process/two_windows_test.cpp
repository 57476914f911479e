// Two windows on one data home, each a process with its own store: no merit is lost whatever the order of
// their taps, and each window's count takes in the other's merits as soon as it learns of them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

class TwoWindows : public testing::DataHomeFixture {
 protected:
  std::string stored() const {
    std::ifstream in(dataHome() / DRIVER_EXECUTABLE_NAME / kPreferencesFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

int shownCredit(const std::string& answer) {
  return answer.starts_with("credit ") ? std::stoi(answer.substr(7)) : -1;
}

// Checks the counts each window shows when their taps alternate: never fewer than its own rewrite brought
// in (the other window's merits up to its latest tap), never more than all taps, and never going back.
TEST_F(TwoWindows, AlternatingTapsAreAllStoredAndEachWindowCountsTheOthers) {
  testing::DriverProcess first;
  testing::DriverProcess second;
  EXPECT_EQ(first.answer(), "loaded credit 0");
  EXPECT_EQ(second.answer(), "loaded credit 0");
  int last_first = 0;
  int last_second = 0;
  for (int k = 1; k <= 50; ++k) {
    // First's k-th tap comes after 2k-2 taps, second's after 2k-1.
    const int first_shows = shownCredit(first.ask("tap"));
    EXPECT_GE(first_shows, k == 1 ? 1 : 2 * k - 2) << "first window, tap " << k;
    EXPECT_LE(first_shows, 2 * k - 1) << "first window, tap " << k;
    EXPECT_GT(first_shows, last_first) << "first window, tap " << k;
    const int second_shows = shownCredit(second.ask("tap"));
    EXPECT_GE(second_shows, 2 * k - 1) << "second window, tap " << k;
    EXPECT_LE(second_shows, 2 * k) << "second window, tap " << k;
    EXPECT_GT(second_shows, last_second) << "second window, tap " << k;
    last_first = first_shows;
    last_second = second_shows;
  }
  EXPECT_EQ(stored(), R"({"tokbell.credit":100})");
  EXPECT_TRUE(tbtest::waitUntil([&] { return first.ask("show") == "credit 100 sound true"; }));
  EXPECT_EQ(first.ask("tap"), "credit 101");
  EXPECT_EQ(stored(), R"({"tokbell.credit":101})");
  EXPECT_TRUE(first.takeDiagnostics().empty());
  EXPECT_TRUE(second.takeDiagnostics().empty());
}

// Checks that once a window has learnt of the other's rewrites, its next tap shows every merit, and that a
// reset and a switch made in the other window stand in it before it writes anything.
TEST_F(TwoWindows, TheNextTapShowsTheMeritsTheOtherWindowStored) {
  testing::DriverProcess first;
  testing::DriverProcess second;
  EXPECT_EQ(first.answer(), "loaded credit 0");
  EXPECT_EQ(second.answer(), "loaded credit 0");
  EXPECT_EQ(second.ask("tap"), "credit 1");
  EXPECT_EQ(first.ask("taps 6"), "credit 7");
  EXPECT_EQ(stored(), R"({"tokbell.credit":7})");
  // Reading is memory only, so this polls until the second window's background re-read has come in.
  EXPECT_TRUE(tbtest::waitUntil([&] { return second.ask("show") == "credit 7 sound true"; }));
  EXPECT_EQ(second.ask("tap"), "credit 8");

  EXPECT_EQ(first.ask("reset"), "reset done");
  EXPECT_EQ(first.ask("sound off"), "sound done");
  EXPECT_TRUE(tbtest::waitUntil([&] { return second.ask("show") == "credit 0 sound false"; }));
  EXPECT_EQ(second.ask("tap"), "credit 1");
  EXPECT_EQ(stored(), R"({"tokbell.sound":false,"tokbell.credit":1})");
  EXPECT_TRUE(first.takeDiagnostics().empty());
  EXPECT_TRUE(second.takeDiagnostics().empty());
}

// Checks, with the preferences file a link to a file kept elsewhere (a user's dotfiles), that each window's
// count takes in the other's taps, which land at the link's target, without a tap of its own.
TEST_F(TwoWindows, EachWindowHearsTheOtherThroughALinkToThePreferences) {
  const fs::path target = root() / "dotfiles" / "tokbell.json";
  fs::create_directories(target.parent_path());
  fs::create_directories(dataHome() / DRIVER_EXECUTABLE_NAME);
  std::ofstream(target) << R"({"tokbell.credit":2})";
  fs::create_symlink(target, dataHome() / DRIVER_EXECUTABLE_NAME / kPreferencesFileName);
  testing::DriverProcess first;
  testing::DriverProcess second;
  EXPECT_EQ(first.answer(), "loaded credit 2");
  EXPECT_EQ(second.answer(), "loaded credit 2");
  EXPECT_EQ(first.ask("taps 3"), "credit 5");
  EXPECT_TRUE(tbtest::waitUntil([&] { return second.ask("show") == "credit 5 sound true"; }));
  EXPECT_EQ(second.ask("sound off"), "sound done");
  EXPECT_TRUE(tbtest::waitUntil([&] { return first.ask("show") == "credit 5 sound false"; }));
  EXPECT_EQ(tbtest::readFile(target), R"({"tokbell.credit":5,"tokbell.sound":false})");
  EXPECT_TRUE(fs::is_symlink(dataHome() / DRIVER_EXECUTABLE_NAME / kPreferencesFileName));
  EXPECT_TRUE(first.takeDiagnostics().empty());
  EXPECT_TRUE(second.takeDiagnostics().empty());
}

// Checks that two windows tapping at the same time, each as fast as its rewrites go, lose nothing.
TEST_F(TwoWindows, TapsAtTheSameTimeAreAllStored) {
  testing::DriverProcess first;
  testing::DriverProcess second;
  first.answer();
  second.answer();
  first.send("taps 200");
  second.send("taps 200");
  first.answer();
  second.answer();
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
  EXPECT_EQ(stored(), R"({"tokbell.credit":400})");
}

// Checks that a switch and a reset are sets: the other window's increments and switch land on them.
TEST_F(TwoWindows, AResetAndASoundSwitchInOneWindowStandInTheOther) {
  testing::DriverProcess first;
  testing::DriverProcess second;
  first.answer();
  second.answer();
  EXPECT_EQ(first.ask("taps 5"), "credit 5");
  EXPECT_EQ(second.ask("reset"), "reset done");
  EXPECT_EQ(second.ask("sound off"), "sound done");
  EXPECT_EQ(stored(), R"({"tokbell.sound":false})");
  first.ask("tap");
  EXPECT_EQ(stored(), R"({"tokbell.sound":false,"tokbell.credit":1})") << "the reset stands, the tap adds";
  EXPECT_EQ(first.ask("show"), "credit 1 sound false");
}

}  // namespace
}  // namespace tokbell
