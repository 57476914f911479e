// Rewrites run on the store's own thread under the lock every instance takes: the UI thread never waits for
// them, memory takes in what another window stored before each rewrite, and changes that queue up meanwhile
// share a rewrite yet each keep their own result.
#include <gtest/gtest.h>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;
using testing::OtherInstancesLock;

class BackgroundRewrite : public testing::DataHomeFixture {
 protected:
  // A tap as the tap controller makes it: add, then load at once, neither waited for.
  void tap() {
    CreditData::add();
    CreditData::load().listen(
        [this](const tk::Result<std::int64_t>& shown) { shown_.push_back(describe(shown)); });
  }
  std::vector<std::string> shown_;
};

TEST_F(BackgroundRewrite, TheUiThreadGoesOnWhileAnotherWindowRewritesAndThenCountsItsMerits) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_EQ(describe(await(CreditData::load())), "5");
  auto other_window = std::make_unique<OtherInstancesLock>(appDir());

  tap();
  tap();
  tap();
  loop_.runReady();
  EXPECT_EQ(shown_, (std::vector<std::string>{"6", "7", "8"})) << "taps are counted while the file is locked";
  EXPECT_EQ(preferences(), R"({"tokbell.credit":5})") << "nothing is written past the other window's lock";

  writePreferences(R"({"tokbell.credit":10,"tokbell.sound":false})");
  other_window.reset();
  loop_.runPending();
  EXPECT_EQ(preferences(), R"({"tokbell.credit":13,"tokbell.sound":false})");
  shown_.clear();
  tap();
  loop_.runPending();
  EXPECT_EQ(shown_, std::vector<std::string>{"14"}) << "the next tap shows the other window's merits too";
  EXPECT_EQ(describe(await(SoundData::load())), "false") << "the other window's switch is ours now too";
}

// Checks that changes sharing one failed rewrite each print their line, in order with their results.
TEST_F(BackgroundRewrite, EveryChangeOfAFailedSharedRewritePrintsItsOwnLine) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_EQ(describe(await(CreditData::load())), "5");
  auto other_window = std::make_unique<OtherInstancesLock>(appDir());
  std::vector<std::string> written;
  auto record = [&written](const tk::Result<bool>& r) { written.push_back(describe(r)); };
  PreferenceStore* store = await(PreferenceStore::obtain()).value();
  store->increment("credit").listen(record);
  store->increment("credit").listen(record);
  store->writeBool("sound", false).listen(record);
  loop_.runReady();
  // Root ignores file modes, so a directory in the file's place is what makes the rewrite fail.
  fs::remove(preferencesFile());
  fs::create_directory(preferencesFile());
  other_window.reset();
  loop_.runPending();

  EXPECT_EQ(written, (std::vector<std::string>{"false", "false", "false"}));
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("Error saving preferences to disk: ")) << line;
  EXPECT_EQ(describe(await(CreditData::load())), "7");

  fs::remove(preferencesFile());
  tap();
  loop_.runPending();
  EXPECT_EQ(shown_, std::vector<std::string>{"8"});
  EXPECT_EQ(preferences(), R"({"tokbell.credit":8,"tokbell.sound":false})")
      << "the failed changes come along";
  EXPECT_TRUE(takeOutputLines().empty()) << "a carried change does not print again";
}

}  // namespace
}  // namespace tokbell
