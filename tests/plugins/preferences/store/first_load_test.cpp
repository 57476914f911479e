// The store's first load: what the file may hold, and which failures are retried.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;

// Drives the credit and sound accessors against prepared preferences files to pin down how the
// store's first load ends. A test writes the file, awaits accessors, then compares the described
// outcomes and the file's text. The store keeps a loaded image for the rest of the run, so tests
// that try several contents call restartProgram() before each one. Tests that repair the file
// without a restart tell failures that are retried from a failure that sticks. A braced list is
// evaluated left to right, so everyAccessor() finishes both loads before its first change.
class FirstLoad : public testing::DataHomeFixture {
 protected:
  // Every accessor once, each awaited before the next.
  std::vector<std::string> everyAccessor() {
    return {describe(await(CreditData::load())), describe(await(SoundData::load())),
            describe(await(CreditData::add())), describe(await(CreditData::remove())),
            describe(await(SoundData::set(false)))};
  }
  static bool allFailed(const std::vector<std::string>& outcomes) {
    // A failed result is described with this prefix, while successes read like "0", "true" or
    // "done". An empty list would pass too, but everyAccessor() returns five outcomes.
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const std::string& o) { return o.starts_with("error: "); });
  }
};

TEST_F(FirstLoad, NoFileGivesTheDefaultsAndTheFirstAddWritesOne) {
  EXPECT_EQ(describe(await(CreditData::load())), "0");
  EXPECT_EQ(describe(await(SoundData::load())), "true");
  EXPECT_TRUE(fs::is_directory(appDir())) << "the first load makes the folder even when nothing is written";
  // Loading alone must not create the file; the defaults exist only in memory.
  EXPECT_FALSE(preferences().has_value());

  EXPECT_EQ(describe(await(CreditData::add())), "done");
  // The add counts from the default 0 to 1. Sound is absent because a default that was merely read
  // is not stored.
  EXPECT_EQ(preferences(), R"({"tokbell.credit":1})");
}

// Checks the contents that count as an empty store, and that the next change replaces them whole.
TEST_F(FirstLoad, AnEmptyFileOrJsonThatIsNotAnObjectIsLikeNoFile) {
  for (const char* content : {"", "[1,2]", "7", "-3.5", "\"text\"", "true", "false", "null", "[]"}) {
    // Without a new run the store would answer from the image it already holds, and this content
    // would go unread.
    restartProgram();
    writePreferences(content);
    EXPECT_EQ(describe(await(CreditData::load())), "0") << "file: " << content;
    EXPECT_EQ(describe(await(SoundData::load())), "true") << "file: " << content;
    await(CreditData::add());
    EXPECT_EQ(preferences(), R"({"tokbell.credit":1})") << "file: " << content;
  }
}

// Checks that undecodable contents fail every accessor, print nothing and are never overwritten.
TEST_F(FirstLoad, TextThatIsNotJsonOrNotUtf8FailsEveryAccessorAndStaysUntouched) {
  // Whitespace alone fails, unlike the empty file, which counts as no store. Valid JSON followed
  // by more text fails as well, and so do bad bytes inside a member that no accessor asks for.
  const char* contents[] = {
      " ",
      "\n\n",
      " \t\r\n",
      "not json",
      R"({"tokbell.credit":)",
      R"({"tokbell.credit":1} trailing)",
      R"({"tokbell.credit":1,})",
      "\xff\xfe{}",
      "{\"tokbell.note\":\"\xc3\x28\"}",
      "{\"tokbell.credit\":1} // comment",
  };
  for (const char* content : contents) {
    restartProgram();
    writePreferences(content);
    const std::vector<std::string> outcomes = everyAccessor();
    EXPECT_TRUE(allFailed(outcomes)) << "file: " << content << " gave " << ::testing::PrintToString(outcomes);
    // Three of the five accessors are changes, so this shows that a change whose load failed
    // writes nothing.
    EXPECT_EQ(preferences(), content);
    EXPECT_TRUE(takeOutputLines().empty()) << "a failed load prints nothing";
  }
}

TEST_F(FirstLoad, RepairingAFileThatIsNotJsonLetsTheNextCallSucceed) {
  writePreferences("{oops");
  const tk::Result<std::int64_t> broken = await(CreditData::load());
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("not JSON"), std::string::npos) << broken.error().message;

  // There is no restart here: text that is not JSON leaves nothing held, so the same run reads the
  // new file, and the add below turns 41 into 42.
  writePreferences(R"({"tokbell.credit":41,"tokbell.sound":false})");
  EXPECT_EQ(describe(await(CreditData::load())), "41");
  EXPECT_EQ(describe(await(SoundData::load())), "false");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":42,"tokbell.sound":false})");
}

// Checks that a null member fails the load for the rest of the run, even once the file is repaired.
TEST_F(FirstLoad, ANullMemberFailsEveryCallForTheRestOfTheRun) {
  // The null need not be in the member being asked for: a foreign null fails the credit and sound
  // calls alike.
  for (const char* content : {R"({"tokbell.credit":null})", R"({"tokbell.credit":3,"foreign":null})",
                              R"({"tokbell.sound":null,"tokbell.credit":3})"}) {
    restartProgram();
    writePreferences(content);
    EXPECT_TRUE(allFailed(everyAccessor())) << "file: " << content;
    writePreferences(R"({"tokbell.credit":3})");
    EXPECT_TRUE(allFailed(everyAccessor())) << "the image with the null is already held; file: " << content;
    // The adds, removals and sets that failed must not have touched the repaired file either.
    EXPECT_EQ(preferences(), R"({"tokbell.credit":3})");
  }
  restartProgram();
  EXPECT_EQ(describe(await(CreditData::load())), "3") << "a new run reads the repaired file";
}

// Only a null that is the direct value of a top-level member fails the load. Deeper ones, in an
// object or an array, are written back in place.
TEST_F(FirstLoad, NullInsideAMemberIsAValueLikeAnyOther) {
  writePreferences(R"({"foreign":{"gone":null},"tokbell.credit":2,"list":[null]})");
  EXPECT_EQ(describe(await(CreditData::load())), "2");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"foreign":{"gone":null},"tokbell.credit":3,"list":[null]})");
}

TEST_F(FirstLoad, AFileThatCannotBeReadFailsAndIsReadAgainNextTime) {
  // A directory where the file belongs makes the read itself fail, as opposed to the parsing.
  fs::create_directories(preferencesFile());
  EXPECT_TRUE(allFailed(everyAccessor()));
  fs::remove(preferencesFile());
  writePreferences(R"({"tokbell.credit":9})");
  EXPECT_EQ(describe(await(CreditData::load())), "9");
}

// Checks that all callers waiting for one load share its failure, and that the next call loads again.
TEST_F(FirstLoad, AFailedLoadFailsEveryWaiterAndTheNextCallLoadsAgain) {
  writePreferences("[broken");
  // The three calls are made before anything is awaited, so they all wait for the same load, the
  // change included.
  const tk::Future<std::int64_t> credit = CreditData::load();
  const tk::Future<bool> sound = SoundData::load();
  const tk::Future<void> add = CreditData::add();
  const tk::Result<std::int64_t> credit_outcome = await(credit);
  ASSERT_FALSE(credit_outcome.ok());
  EXPECT_EQ(describe(await(sound)), describe(credit_outcome));
  EXPECT_EQ(describe(await(add)), describe(credit_outcome));

  // Still the same run, so reading 5 proves that the shared failure was dropped once delivered.
  writePreferences(R"({"tokbell.credit":5})");
  EXPECT_EQ(describe(await(CreditData::load())), "5");
}

TEST_F(FirstLoad, WithoutHomeEveryAccessorFailsWithTheHomeMessage) {
  // Both variables have to go: an empty XDG_DATA_HOME only makes the lookup fall back to HOME.
  setEnv("XDG_DATA_HOME", "");
  setEnv("HOME", nullptr);
  const std::string expected =
      "error: The \"HOME\" environment variable is not set. This package (and POSIX) requires that HOME be "
      "set.";
  for (const std::string& outcome : everyAccessor()) EXPECT_EQ(outcome, expected);
  EXPECT_TRUE(takeOutputLines().empty());
}

TEST_F(FirstLoad, AnEmptyXdgDataHomeFallsBackToHome) {
  setEnv("XDG_DATA_HOME", "");
  await(CreditData::add());
  EXPECT_TRUE(fs::exists(homeDir() / ".local" / "share" / TEST_EXECUTABLE_NAME / kPreferencesFileName));
  // The fixture's data home must stay absent, or the write went to the wrong place.
  EXPECT_FALSE(fs::exists(dataHome()));
}

TEST_F(FirstLoad, WithoutAnInstalledStoreOrProviderTheAccessorsFailAndSayWhy) {
  PreferenceStore::resetForTesting();
  const tk::Result<std::int64_t> no_store = await(CreditData::load());
  ASSERT_FALSE(no_store.ok());
  EXPECT_NE(no_store.error().message.find("registerWith"), std::string::npos) << no_store.error().message;

  // The store is registered again before the provider is taken away, so the second failure can
  // only come from the missing provider.
  PreferenceStore::registerWith();
  PathProvider::installForTesting(nullptr);
  const tk::Result<std::int64_t> no_provider = await(CreditData::load());
  ASSERT_FALSE(no_provider.ok());
  EXPECT_NE(no_provider.error().message.find("PathProvider"), std::string::npos)
      << no_provider.error().message;
}

TEST_F(FirstLoad, ObtainGivesOneStoreToEveryCaller) {
  const tk::Future<PreferenceStore*> first = PreferenceStore::obtain();
  // Asked for before the first request is awaited, while the third request below comes after both
  // are done; each must yield the same pointer.
  const tk::Future<PreferenceStore*> second = PreferenceStore::obtain();
  const tk::Result<PreferenceStore*> a = await(first);
  const tk::Result<PreferenceStore*> b = await(second);
  const tk::Result<PreferenceStore*> c = await(PreferenceStore::obtain());
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(a.value(), b.value());
  EXPECT_EQ(a.value(), c.value());
}

}  // namespace
}  // namespace tokbell
