// Rewrites of the preferences file: its form, foreign members, order, failures and replacement.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;

// Drives the sound and credit data classes, and at times the store beneath them, then compares the
// preferences file byte for byte with the expected JSON. A change goes to the state in memory
// first and the whole file is then rewritten from it, so a failed write loses nothing that a later
// one cannot still put on disk. The data classes and store() work on the same state. A test that
// needs the file read again must plant it before the first load or call restartProgram().
class Rewrite : public testing::DataHomeFixture {
 protected:
  // Keys given to this store carry no prefix: "credit" here is the file's "tokbell.credit", the
  // member CreditData changes.
  PreferenceStore& store() {
    const tk::Result<PreferenceStore*> store = await(PreferenceStore::obtain());
    EXPECT_TRUE(store.ok()) << store.error().message;
    return *store.value();
  }
  std::vector<std::string> filesInAppDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(appDir()))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting is what makes the list comparable
    // with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Rewrite, WritesCompactJsonInTheOrderMembersWereFirstWritten) {
  await(SoundData::set(false));
  EXPECT_EQ(preferences(), R"({"tokbell.sound":false})");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.sound":false,"tokbell.credit":1})");
  await(SoundData::set(true));
  EXPECT_EQ(preferences(), R"({"tokbell.sound":true,"tokbell.credit":1})")
      << "a changed member keeps its place";
}

// Checks that members without our prefix keep their values and places through every kind of change.
TEST_F(Rewrite, ForeignMembersSurviveEveryRewrite) {
  // The raw strings hand the JSON escapes to the parser untouched, and the rewrite gives é back as
  // plain UTF-8 while the newline stays escaped. The value of "big" is 2^64 - 1, which fits
  // neither a signed 64-bit integer nor a double exactly, so it shows that numbers are not
  // narrowed on the way through.
  writePreferences(
      R"({ "window": {"w": 1280, "h": 720}, "tokbell.credit": 4, "names": ["a", "b"], "ratio": 0.5,)"
      R"( "big": 18446744073709551615, "sound": "not ours", "text": "\u00e9\n" })");
  const std::string foreign_head = R"({"window":{"w":1280,"h":720})";
  const std::string foreign_tail =
      R"("names":["a","b"],"ratio":0.5,"big":18446744073709551615,"sound":"not ours","text":"é\n")";
  ASSERT_EQ(describe(await(CreditData::load())), "4");
  EXPECT_EQ(describe(await(SoundData::load())), "true") << "\"sound\" without the prefix is not ours";

  await(CreditData::add());
  EXPECT_EQ(preferences(), foreign_head + R"(,"tokbell.credit":5,)" + foreign_tail + "}");
  await(SoundData::set(false));
  EXPECT_EQ(preferences(),
            foreign_head + R"(,"tokbell.credit":5,)" + foreign_tail + R"(,"tokbell.sound":false})");
  await(CreditData::remove());
  EXPECT_EQ(preferences(), foreign_head + "," + foreign_tail + R"(,"tokbell.sound":false})");
}

// Erasing gives up the member's place and its count: credit led with 3, and comes back behind
// sound, starting from 1.
TEST_F(Rewrite, AMemberRemovedAndAddedAgainGoesLast) {
  writePreferences(R"({"tokbell.credit":3,"tokbell.sound":true})");
  await(CreditData::remove());
  EXPECT_EQ(preferences(), R"({"tokbell.sound":true})");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.sound":true,"tokbell.credit":1})");
}

TEST_F(Rewrite, RemovingWhatIsNotStoredStillWritesTheFile) {
  EXPECT_EQ(describe(await(CreditData::remove())), "done");
  EXPECT_EQ(preferences(), "{}");
  // This is valid JSON but not an object, so it holds no members to keep. The restart makes the
  // store read it, and the removal replaces it with an empty object.
  writePreferences("[]");
  restartProgram();
  await(CreditData::remove());
  EXPECT_EQ(preferences(), "{}");
}

TEST_F(Rewrite, AFolderDeletedWhileRunningIsMadeAgainAtTheNextChange) {
  await(CreditData::add());
  fs::remove_all(dataHome());
  // The result is 2, not 1, because the count comes from memory and not from the deleted file.
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":2})");
}

// Checks that changes made without waiting are each written, in order, ending with the latest state.
TEST_F(Rewrite, ChangesAreWrittenInTheOrderMadeEndingWithTheLatestState) {
  PreferenceStore& preferences_store = store();
  std::vector<std::string> finished;
  auto record = [&finished](std::string name) {
    // The name is captured by value because the listener runs after record() has returned; the
    // list is captured by reference and outlives the loop run below.
    return [&finished, name](const tk::Result<bool>& written) {
      finished.push_back(name + (written.ok() && written.value() ? " written" : " failed"));
    };
  };
  preferences_store.writeInt("credit", 1).listen(record("credit 1"));
  preferences_store.writeBool("sound", false).listen(record("sound off"));
  preferences_store.writeInt("credit", 2).listen(record("credit 2"));
  preferences_store.erase("sound").listen(record("sound erased"));
  preferences_store.writeInt("credit", 3).listen(record("credit 3"));
  // Nothing was awaited, so this call is what lets the five queued changes finish.
  loop_.runPending();
  EXPECT_EQ(finished, (std::vector<std::string>{"credit 1 written", "sound off written", "credit 2 written",
                                                "sound erased written", "credit 3 written"}));
  EXPECT_EQ(preferences(), R"({"tokbell.credit":3})");
}

// Checks the one diagnostic per failed change, the false result, and that memory keeps every change.
TEST_F(Rewrite, AFileThatCannotBeWrittenPrintsOneLinePerChangeAndMemoryStaysRight) {
  writePreferences(R"({"tokbell.credit":10})");
  ASSERT_EQ(describe(await(CreditData::load())), "10");
  // Root ignores file modes, so a directory in the file's place is what makes the write fail.
  fs::remove(preferencesFile());
  fs::create_directory(preferencesFile());

  await(CreditData::add());
  await(CreditData::add());
  await(SoundData::set(false));
  // This result is awaited directly to see the false; the three changes above report their failure
  // through the printed line alone.
  EXPECT_EQ(describe(await(store().writeInt("other", 1))), "false");
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("Error saving preferences to disk: ")) << line;
    EXPECT_GT(line.size(), std::string("Error saving preferences to disk: ").size()) << "the error follows";
  }
  // Two failed taps on top of the loaded 10.
  EXPECT_EQ(describe(await(CreditData::load())), "12");
  EXPECT_EQ(describe(await(SoundData::load())), "false");
  // The one name left is the directory standing in the file's place, so a temporary file would
  // show up as a second entry.
  EXPECT_EQ(filesInAppDir(), std::vector<std::string>{kPreferencesFileName}) << "no leftover beside the file";

  // With the obstacle gone, one more tap writes all the changes that failed before: 12 + 1 = 13,
  // along with sound and other.
  fs::remove(preferencesFile());
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":13,"tokbell.sound":false,"tokbell.other":1})");
  EXPECT_TRUE(takeOutputLines().empty());
}

TEST_F(Rewrite, WhenTheFolderCannotBeMadeTheChangeIsReportedAndKept) {
  ASSERT_EQ(describe(await(CreditData::load())), "0");
  fs::remove_all(dataHome());
  // A regular file at this path makes creating the folder fail even for root.
  std::ofstream(dataHome()) << "a file where the data home should be";
  await(CreditData::add());
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Error saving preferences to disk: cannot create the directory"))
      << lines[0];
  EXPECT_EQ(describe(await(CreditData::load())), "1");
}

TEST_F(Rewrite, SuccessfulWritesReportTrueAndLeaveOnlyTheFile) {
  EXPECT_EQ(describe(await(store().writeInt("credit", 7))), "true");
  EXPECT_EQ(describe(await(store().writeBool("sound", true))), "true");
  EXPECT_EQ(describe(await(store().erase("credit"))), "true");
  EXPECT_EQ(filesInAppDir(), std::vector<std::string>{kPreferencesFileName});
}

TEST_F(Rewrite, ALinkedFileStaysALinkAndItsTargetIsRewritten) {
  fs::create_directories(root() / "dotfiles");
  std::ofstream(root() / "dotfiles" / "prefs.json") << R"({"tokbell.credit":20})";
  fs::create_directories(appDir());
  fs::create_symlink(root() / "dotfiles" / "prefs.json", preferencesFile());
  await(CreditData::add());
  // is_symlink looks at the link itself, so it would fail had the rewrite put a regular file over
  // it; the read below follows the link to the target, 20 + 1.
  EXPECT_TRUE(fs::is_symlink(preferencesFile()));
  EXPECT_EQ(preferences(), R"({"tokbell.credit":21})");
}

TEST_F(Rewrite, TheFileKeepsItsPermissions) {
  writePreferences(R"({"tokbell.credit":1})");
  // Owner-only access differs from the usual mode of a new file, so a replacement that did not
  // copy the mode would be noticed.
  fs::permissions(preferencesFile(), fs::perms::owner_read | fs::perms::owner_write);
  await(CreditData::add());
  EXPECT_EQ(fs::status(preferencesFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Rewrite, ReadsNeverTouchTheFileAfterTheFirstLoad) {
  writePreferences(R"({"tokbell.credit":1})");
  ASSERT_EQ(describe(await(CreditData::load())), "1");
  writePreferences(R"({"tokbell.credit":500})");
  EXPECT_EQ(describe(await(CreditData::load())), "1");
  // The tap adds to the 1 in memory, so the file ends at 2 and not 501.
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":2})") << "the store is the file's only writer";
}

}  // namespace
}  // namespace tokbell
