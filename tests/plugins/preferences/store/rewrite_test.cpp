// Rewrites of the preferences file: its form, foreign members, order, failures and replacement.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;

class Rewrite : public testing::DataHomeFixture {
 protected:
  PreferenceStore& store() {
    const tk::Result<PreferenceStore*> store = await(PreferenceStore::obtain());
    EXPECT_TRUE(store.ok()) << store.error().message;
    return *store.value();
  }
  std::vector<std::string> filesInAppDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(appDir()))
      names.push_back(entry.path().filename().string());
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

// Checks that members without our prefix keep their text and places through every kind of change: numbers
// beyond 64 bits and exponent forms digit for digit, escapes and the spacing inside objects and arrays as
// written; only whitespace between the file's top-level tokens goes.
TEST_F(Rewrite, ForeignMembersSurviveEveryRewrite) {
  writePreferences(
      R"({ "window": {"w": 1280, "h": [ 720 , 1.50 ]}, "tokbell.credit": 4, "names": ["a b", "c"], "ratio": 1E+2,)"
      R"( "big": 123456789012345678901234567890, "sound": "not ours", "text": "\u00e9\n\/", "tiny": -0.0 })");
  const std::string foreign_head = R"({"window":{"w": 1280, "h": [ 720 , 1.50 ]})";
  const std::string foreign_tail =
      R"("names":["a b", "c"],"ratio":1E+2,"big":123456789012345678901234567890,"sound":"not ours",)"
      R"("text":"\u00e9\n\/","tiny":-0.0)";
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
  writePreferences("[]");
  restartProgram();
  await(CreditData::remove());
  EXPECT_EQ(preferences(), "{}");
}

TEST_F(Rewrite, AFolderDeletedWhileRunningIsMadeAgainAtTheNextChange) {
  await(CreditData::add());
  fs::remove_all(dataHome());
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":2})");
}

// Checks that changes made without waiting are each written, in order, ending with the latest state.
TEST_F(Rewrite, ChangesAreWrittenInTheOrderMadeEndingWithTheLatestState) {
  PreferenceStore& preferences_store = store();
  std::vector<std::string> finished;
  auto record = [&finished](const std::string& name) {
    return [&finished, name](const tk::Result<bool>& written) {
      finished.push_back(name + (written.ok() && written.value() ? " written" : " failed"));
    };
  };
  preferences_store.writeInt("credit", 1).listen(record("credit 1"));
  preferences_store.writeBool("sound", false).listen(record("sound off"));
  preferences_store.writeInt("credit", 2).listen(record("credit 2"));
  preferences_store.erase("sound").listen(record("sound erased"));
  preferences_store.writeInt("credit", 3).listen(record("credit 3"));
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
  EXPECT_EQ(describe(await(store().writeInt("other", 1))), "false");
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("Error saving preferences to disk: ")) << line;
    EXPECT_GT(line.size(), std::string("Error saving preferences to disk: ").size()) << "the error follows";
  }
  EXPECT_EQ(describe(await(CreditData::load())), "12");
  EXPECT_EQ(describe(await(SoundData::load())), "false");
  EXPECT_EQ(filesInAppDir(), std::vector<std::string>{kPreferencesFileName}) << "no leftover beside the file";

  fs::remove(preferencesFile());
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":13,"tokbell.sound":false,"tokbell.other":1})");
  EXPECT_TRUE(takeOutputLines().empty());
}

// Checks that a file its owner may not write is kept as it is, also when root runs the program, whom file
// modes do not stop: the same file byte for byte, one line per change, memory right.
TEST_F(Rewrite, AFileItsOwnerMayNotWriteIsKeptWhoeverRunsTheProgram) {
  const std::string content = R"({ "tokbell.credit": 5, "mine": [1,  2] })";
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                               fs::perms::group_write | fs::perms::others_write, fs::perms::none}) {
    // Only root reads a file of mode 000.
    if ((mode & fs::perms::owner_read) == fs::perms::none && geteuid() != 0) continue;
    SCOPED_TRACE(static_cast<int>(mode));
    restartProgram();
    writePreferences(content);
    fs::permissions(preferencesFile(), mode);
    struct stat before {};
    ASSERT_EQ(stat(preferencesFile().c_str(), &before), 0);

    ASSERT_EQ(describe(await(CreditData::load())), "5");
    await(CreditData::add());
    await(CreditData::add());
    await(SoundData::set(false));
    EXPECT_EQ(describe(await(CreditData::load())), "7");
    EXPECT_EQ(describe(await(SoundData::load())), "false");
    const std::vector<std::string> lines = takeOutputLines();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    for (const std::string& line : lines)
      EXPECT_TRUE(line.starts_with(kSaveErrorLine) && line.find("Permission denied") != std::string::npos)
          << line;

    struct stat after {};
    ASSERT_EQ(stat(preferencesFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    fs::permissions(preferencesFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(preferences(), content);
    EXPECT_EQ(filesInAppDir(), std::vector<std::string>{kPreferencesFileName});
  }
}

TEST_F(Rewrite, WhenTheFolderCannotBeMadeTheChangeIsReportedAndKept) {
  ASSERT_EQ(describe(await(CreditData::load())), "0");
  fs::remove_all(dataHome());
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
  EXPECT_TRUE(fs::is_symlink(preferencesFile()));
  EXPECT_EQ(preferences(), R"({"tokbell.credit":21})");
}

// Checks that a link whose target is not there yet stays a link, and the first change makes its target.
TEST_F(Rewrite, ALinkToAFileNotMadeYetStaysALinkAndTheChangeMakesItsTarget) {
  fs::create_directories(root() / "dotfiles");
  fs::create_directories(appDir());
  for (const fs::path& link :
       {root() / "dotfiles" / "absolute.json", fs::path("../../dotfiles/relative.json")}) {
    SCOPED_TRACE(link.string());
    restartProgram();
    fs::remove(preferencesFile());
    fs::create_symlink(link, preferencesFile());
    ASSERT_EQ(describe(await(CreditData::load())), "0");
    await(CreditData::add());
    EXPECT_TRUE(fs::is_symlink(preferencesFile()));
    EXPECT_EQ(tbtest::readFile(root() / "dotfiles" / link.filename()), R"({"tokbell.credit":1})");
  }
}

// Checks mode, owner and group after a rewrite; another owner is only possible for root, so the suite's own
// user is kept otherwise.
TEST_F(Rewrite, TheFileKeepsItsModeOwnerAndGroup) {
  writePreferences(R"({"tokbell.credit":1})");
  fs::permissions(preferencesFile(), fs::perms::owner_read | fs::perms::owner_write);
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown(preferencesFile().c_str(), owner, group), 0);
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":2})");
  struct stat status {};
  ASSERT_EQ(stat(preferencesFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
}

// Checks that reads take in another writer's file from the background re-read, with no change of ours to
// carry it in, and that a file it left unusable is never taken in.
TEST_F(Rewrite, ReadsTakeInWhatAnotherWriterStored) {
  writePreferences(R"({"tokbell.credit":1})");
  ASSERT_EQ(describe(await(CreditData::load())), "1");
  writePreferences(R"({"tokbell.credit":9,"x":null})");
  writePreferences(R"({"tokbell.credit":500,"tokbell.sound":false})");
  std::vector<std::string> seen;
  EXPECT_TRUE(tbtest::waitUntil([&] {
    seen.push_back(describe(await(CreditData::load())));
    return seen.back() == "500";
  }));
  EXPECT_EQ(describe(await(SoundData::load())), "false");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "9"), 0) << "a file with a null member is never taken in";
}

// Checks that a change lands on what another writer stored since (an increment adds to it, a set and a
// removal replace only their member), and that memory takes in the result.
TEST_F(Rewrite, AChangeAppliesToWhatIsStoredNow) {
  writePreferences(R"({"tokbell.credit":1})");
  ASSERT_EQ(describe(await(CreditData::load())), "1");

  writePreferences(R"({"tokbell.credit":500,"theirs":[1, 2]})");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":501,"theirs":[1, 2]})");
  EXPECT_EQ(describe(await(CreditData::load())), "501");

  writePreferences(R"({"theirs":3,"tokbell.sound":false})");
  EXPECT_TRUE(tbtest::waitUntil([&] { return describe(await(CreditData::load())) == "0"; }))
      << "their reset is taken in without a change of ours";
  await(SoundData::set(true));
  EXPECT_EQ(preferences(), R"({"theirs":3,"tokbell.sound":true})");
  EXPECT_EQ(describe(await(CreditData::load())), "0") << "their reset stands";

  writePreferences(R"({"tokbell.credit":7,"tokbell.sound":false})");
  await(CreditData::remove());
  EXPECT_EQ(preferences(), R"({"tokbell.sound":false})");
  EXPECT_EQ(describe(await(SoundData::load())), "false") << "their sound switch stands";
}

// Checks that a file another writer left unusable (not JSON, not an object, a null member, or gone) gets the
// content this process last knew, with the change.
TEST_F(Rewrite, AFileLeftUnusableGetsTheLastKnownContentWithTheChange) {
  writePreferences(R"({"keep":1,"tokbell.credit":3})");
  ASSERT_EQ(describe(await(CreditData::load())), "3");
  std::int64_t expected = 3;
  for (const char* content : {"{broken", "[1]", R"({"tokbell.credit":50,"x":null})", ""}) {
    writePreferences(content);
    await(CreditData::add());
    EXPECT_EQ(describe(await(CreditData::load())), std::to_string(++expected)) << "file: " << content;
    EXPECT_EQ(preferences(), R"({"keep":1,"tokbell.credit":)" + std::to_string(expected) + "}")
        << "file: " << content;
  }
  fs::remove(preferencesFile());
  await(CreditData::add());
  EXPECT_EQ(describe(await(CreditData::load())), std::to_string(++expected));
  EXPECT_EQ(preferences(), R"({"keep":1,"tokbell.credit":)" + std::to_string(expected) + "}");
}

}  // namespace
}  // namespace tokbell
