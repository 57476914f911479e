// A window killed at any moment of its rewrites leaves a whole preferences file, and the temporary file it
// may leave behind does not outlive the next start.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

class KilledRewrite : public testing::DataHomeFixture {
 protected:
  fs::path driverDir() const { return dataHome() / DRIVER_EXECUTABLE_NAME; }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(driverDir()))
      if (entry.path().filename() != kPreferencesFileName) names.push_back(entry.path().filename());
    return names;
  }
};

// Checks, over 220 kills at random moments of rapid rewrites, that the file is never empty, torn or missing
// its foreign member, that the count never goes back, and that every leftover is gone once the next window
// has started and written.
TEST_F(KilledRewrite, EveryKillLeavesAWholeFileAndNoLeftoverOutlivesTheNextStart) {
  fs::create_directories(driverDir());
  std::ofstream(driverDir() / kPreferencesFileName) << R"({"keep":"me","tokbell.credit":0})";
  // Fixed seed: the kill moments vary with scheduling anyway, the spread of delays stays the same.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  std::int64_t last_credit = 0;
  int leftovers = 0;
  for (int round = 0; round < 220; ++round) {
    testing::DriverProcess window;
    ASSERT_TRUE(window.answer().starts_with("loaded credit ")) << "round " << round;
    // Its first rewrite runs after the removal of stale files that the first load started.
    ASSERT_TRUE(window.ask("tap").starts_with("credit ")) << "round " << round;
    ASSERT_EQ(temporaries(), std::vector<std::string>{})
        << "round " << round << ": a leftover outlived a start";
    ASSERT_EQ(window.ask("forever"), "tapping");
    usleep(static_cast<useconds_t>(delay_us(random)));
    window.kill9();
    leftovers += static_cast<int>(temporaries().size());

    std::ifstream in(driverDir() / kPreferencesFileName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(file.is_object()) << "round " << round << ": " << text;
    ASSERT_EQ(file.value("keep", ""), "me") << "round " << round << ": " << text;
    ASSERT_TRUE(file["tokbell.credit"].is_number_integer()) << "round " << round << ": " << text;
    const auto credit = file["tokbell.credit"].get<std::int64_t>();
    ASSERT_GE(credit, last_credit) << "round " << round << ": the count went back";
    last_credit = credit;
  }
  RecordProperty("leftovers_removed", leftovers);
  testing::DriverProcess last;
  last.answer();
  last.ask("tap");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tokbell
