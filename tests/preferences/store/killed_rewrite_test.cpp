// A process killed at any moment of its rewrites leaves a whole preferences file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "app/data/credit_data.h"
#include "tests/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

using KilledRewrite = testing::DataHomeFixture;

// Checks that SIGKILL at random moments of rapid rewrites never leaves an empty, torn or foreign-less file.
TEST_F(KilledRewrite, EveryKillLeavesTheOldOrTheNewContent) {
  writePreferences(R"({"keep":"me","tokbell.credit":0})");
  // Fixed seed: the kill moments vary with scheduling anyway, the spread of delays stays the same.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  std::int64_t last_credit = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
      // A fresh run of the real store that taps until it is killed.
      restartProgram();
      for (;;) {
        CreditData::add();
        loop_.runPending();
      }
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::optional<std::string> text = preferences();
    ASSERT_TRUE(text.has_value()) << "round " << round << ": the file is gone";
    const nlohmann::json file = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(file.is_object()) << "round " << round << ": " << *text;
    ASSERT_EQ(file.value("keep", ""), "me") << "round " << round << ": " << *text;
    ASSERT_TRUE(file["tokbell.credit"].is_number_integer()) << "round " << round << ": " << *text;
    const auto credit = file["tokbell.credit"].get<std::int64_t>();
    ASSERT_GE(credit, last_credit) << "round " << round << ": the count went back";
    last_credit = credit;
  }
  EXPECT_GT(last_credit, 0) << "no child got to rewrite the file, so nothing was tested";
}

}  // namespace
}  // namespace tokbell
