// Two windows on one data home, each a process with its own store: no merit is lost whatever the order of
// their taps, and each window's count takes in the other's merits at its next rewrite.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/preferences/fixture/data_home_fixture.h"
#include "tests/preferences/fixture/driver_process.h"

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

// Checks the exact counts each window shows when their taps alternate: the other window's merits come in
// with this window's next rewrite, so each count lags only by the other's latest tap.
TEST_F(TwoWindows, AlternatingTapsAreAllStoredAndEachWindowCountsTheOthers) {
  testing::DriverProcess first;
  testing::DriverProcess second;
  EXPECT_EQ(first.answer(), "loaded credit 0");
  EXPECT_EQ(second.answer(), "loaded credit 0");
  std::vector<std::string> shown_first;
  std::vector<std::string> shown_second;
  for (int round = 0; round < 50; ++round) {
    shown_first.push_back(first.ask("tap"));
    shown_second.push_back(second.ask("tap"));
  }
  EXPECT_EQ(stored(), R"({"tokbell.credit":100})");
  // First: 1, 2, 4, 6, ... (its k-th tap shows 2k-2); second: 1, 3, 5, ... (2k-1).
  EXPECT_EQ(shown_first[0], "credit 1");
  EXPECT_EQ(shown_second[0], "credit 1");
  for (int k = 2; k <= 50; ++k) {
    EXPECT_EQ(shown_first[k - 1], "credit " + std::to_string(2 * k - 2)) << "first window, tap " << k;
    EXPECT_EQ(shown_second[k - 1], "credit " + std::to_string(2 * k - 1)) << "second window, tap " << k;
  }
  EXPECT_EQ(first.ask("tap"), "credit 100");
  EXPECT_EQ(stored(), R"({"tokbell.credit":101})");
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
