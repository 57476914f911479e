// CreditData: the counter's default, its increments in call order, wrap-around and wrong types.
#include "app/data/credit_data.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/data/sound_data.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

using testing::describe;
using CreditDataTest = testing::DataHomeFixture;

// Checks that an add followed at once by a load gives the incremented value whoever started the load.
TEST_F(CreditDataTest, ThreeTapsWorthOfCallsTakeFiveToEightWithLoadsSixSevenEight) {
  // The states differ in what has happened to the store before the first add: already loaded,
  // untouched, or with a load requested but not yet run.
  enum class Before { storeLoaded, addStartsTheFirstLoad, anotherCallersLoadRuns };
  const struct {
    const char* name;
    Before before;
  } cases[] = {{"store loaded", Before::storeLoaded},
               {"the first add starts the first load", Before::addStartsTheFirstLoad},
               {"another caller's first load still runs", Before::anotherCallersLoadRuns}};
  for (const auto& c : cases) {
    restartProgram();
    writePreferences(R"({"tokbell.credit":5})");
    if (c.before == Before::storeLoaded) {
      // Loading the sound brings in the store without calling CreditData first.
      ASSERT_EQ(describe(await(SoundData::load())), "true");
    }
    // The future is dropped rather than awaited, so this load is still pending when the first add
    // is called.
    if (c.before == Before::anotherCallersLoadRuns) SoundData::load();

    std::vector<std::string> loads;
    // The loop doesn't run between taps, so all six calls are made before any result arrives. Each
    // load must still see just the adds made before it: from 5 they give 6, 7 and 8, not 8 three
    // times.
    for (int tap = 0; tap < 3; ++tap) {
      CreditData::add();
      CreditData::load().listen(
          [&loads](const tk::Result<std::int64_t>& r) { loads.push_back(describe(r)); });
    }
    loop_.runPending();
    EXPECT_EQ(loads, (std::vector<std::string>{"6", "7", "8"})) << c.name;
    EXPECT_EQ(preferences(), R"({"tokbell.credit":8})") << c.name;
  }
}

// Stepping past the largest value must wrap to the smallest: a stored 9223372036854775807 becomes
// -9223372036854775808. A plain signed addition would be undefined behaviour there. The
// neighbouring value 9223372036854775806 must reach the maximum without wrapping.
TEST_F(CreditDataTest, AddWrapsFromTheLargestToTheSmallestAndAcceptsNegatives) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    // Kept as text so that the exact digits go into the file.
    const char* stored;
    std::int64_t expected;
    const char* file_after;
  } cases[] = {
      {"9223372036854775807", kMin, R"({"tokbell.credit":-9223372036854775808})"},
      {"9223372036854775806", kMax, R"({"tokbell.credit":9223372036854775807})"},
      {"-9223372036854775808", kMin + 1, R"({"tokbell.credit":-9223372036854775807})"},
      {"-1", 0, R"({"tokbell.credit":0})"},
      {"-7", -6, R"({"tokbell.credit":-6})"},
      {"0", 1, R"({"tokbell.credit":1})"},
  };
  for (const auto& c : cases) {
    // Restarting before the file is written makes each case start from its own file, not from a
    // count held in memory by the case before.
    restartProgram();
    writePreferences(std::string(R"({"tokbell.credit":)") + c.stored + "}");
    await(CreditData::add());
    EXPECT_EQ(describe(await(CreditData::load())), std::to_string(c.expected)) << "stored " << c.stored;
    EXPECT_EQ(preferences(), c.file_after) << "stored " << c.stored;
  }
}

// Checks that a credit of another type blocks load and add without touching the file, until removed.
TEST_F(CreditDataTest, ACreditOfAnotherTypeFailsLoadAndAddUntilRemoved) {
  // 3.0 and 1e2 are whole numbers in value but floating-point in JSON, so they count as another
  // type. 18446744073709551615 is an integer but exceeds the signed 64-bit maximum.
  const char* stored_values[] = {"3.0", "\"3\"", "true", "[3]", "{\"n\":3}", "1e2", "18446744073709551615"};
  for (const char* stored : stored_values) {
    restartProgram();
    const std::string file = std::string(R"({"tokbell.sound":false,"tokbell.credit":)") + stored + "}";
    writePreferences(file);
    EXPECT_FALSE(await(CreditData::load()).ok()) << "stored " << stored;
    EXPECT_FALSE(await(CreditData::add()).ok()) << "stored " << stored;
    EXPECT_EQ(preferences(), file) << "a failed add writes nothing";
    EXPECT_EQ(describe(await(SoundData::load())), "false") << "the other value is still readable";

    // Removal must work even though the value can't be read as a count. The add after it then
    // starts from the default 0, which is why the load gives 1.
    EXPECT_EQ(describe(await(CreditData::remove())), "done");
    EXPECT_EQ(preferences(), R"({"tokbell.sound":false})");
    await(CreditData::add());
    EXPECT_EQ(describe(await(CreditData::load())), "1") << "stored " << stored;
  }
}

// The quote directly before credit matters: the message has to name the key as "credit", and the
// stored form "tokbell.credit" alone would not match.
TEST_F(CreditDataTest, TheTypeErrorNamesTheKey) {
  writePreferences(R"({"tokbell.credit":"many"})");
  const tk::Result<std::int64_t> credit = await(CreditData::load());
  ASSERT_FALSE(credit.ok());
  EXPECT_NE(credit.error().message.find("\"credit\""), std::string::npos) << credit.error().message;
}

TEST_F(CreditDataTest, RemoveBringsTheCountBackToZeroAndSurvivesARestart) {
  writePreferences(R"({"tokbell.credit":7})");
  await(CreditData::remove());
  EXPECT_EQ(describe(await(CreditData::load())), "0");
  // The restart shows that the removal reached the file, and the one after the add shows the same
  // for the new count.
  restartProgram();
  EXPECT_EQ(describe(await(CreditData::load())), "0");
  await(CreditData::add());
  restartProgram();
  EXPECT_EQ(describe(await(CreditData::load())), "1");
}

// The listener sets a local flag by reference, so the loop must run before the test returns.
TEST_F(CreditDataTest, AddCompletesOnceMemoryHoldsTheNewCount) {
  bool added = false;
  CreditData::add().listen([&](const tk::Result<void>& r) { added = r.ok(); });
  EXPECT_FALSE(added) << "nothing completes inside the call";
  loop_.runPending();
  EXPECT_TRUE(added);
  EXPECT_EQ(describe(await(CreditData::load())), "1");
}

}  // namespace
}  // namespace tokbell
