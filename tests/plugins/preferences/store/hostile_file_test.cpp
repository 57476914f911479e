// Preferences files made to break the reader: numbers beyond a double, nesting without end, a FIFO or
// other non-regular file in the file's place, and a sparse file of any size. Each takes the failed-load
// path; nothing aborts or hangs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/preferences/library/preference_store.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;

using HostileFile = testing::DataHomeFixture;

constexpr std::uintmax_t kOneTebibyte = std::uintmax_t{1} << 40;

// The first bytes of a file too large to read whole.
std::string head(const fs::path& file, std::size_t count) {
  std::string bytes(count, '\0');
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Checks that each file is "not JSON" for every accessor, stays untouched and makes the store print nothing.
TEST_F(HostileFile, OutOfRangeNumbersAndDeepNestingAreNotJson) {
  const std::string contents[] = {
      R"({"tokbell.credit":5,"other":1e400})",
      R"({"other":-1E+400,"tokbell.credit":5})",
      R"({"tokbell.credit":1e999})",
      R"([1e400])",
      R"({"tokbell.credit":5,"deep":)" + nested(100000) + "}",
      R"({"tokbell.credit":5,"deep":)" + std::string(100000, '[') + "}",
      R"({"tokbell.credit":5,"deep":)" + nested(512) + "}",
      nested(100000),
  };
  for (const std::string& content : contents) {
    restartProgram();
    writePreferences(content);
    for (const std::string& outcome :
         {describe(await(CreditData::load())), describe(await(SoundData::load())),
          describe(await(CreditData::add())), describe(await(SoundData::set(false)))}) {
      EXPECT_TRUE(outcome.starts_with("error: ") && outcome.find("not JSON") != std::string::npos)
          << outcome << "\nfile: " << content.substr(0, 60);
    }
    EXPECT_EQ(preferences(), content) << content.substr(0, 60);
    EXPECT_TRUE(takeOutputLines().empty());
  }
}

// Checks the nesting bound from the inside: 512 levels in all are read and written back whole.
TEST_F(HostileFile, NestingUpToTheBoundIsKept) {
  const std::string content = R"({"tokbell.credit":5,"deep":)" + nested(511) + "}";
  writePreferences(content);
  EXPECT_EQ(describe(await(CreditData::load())), "5");
  await(CreditData::add());
  EXPECT_EQ(preferences(), R"({"tokbell.credit":6,"deep":)" + nested(511) + "}");
}

TEST_F(HostileFile, AFifoInPlaceOfTheFileFailsTheLoadWithoutBlocking) {
  fs::create_directories(appDir());
  ASSERT_EQ(mkfifo(preferencesFile().c_str(), 0644), 0);
  const tk::Result<std::int64_t> credit = await(CreditData::load());
  ASSERT_FALSE(credit.ok());
  EXPECT_NE(credit.error().message.find("not a regular file"), std::string::npos) << credit.error().message;
  EXPECT_FALSE(await(SoundData::set(false)).ok());
  EXPECT_TRUE(fs::is_fifo(preferencesFile())) << "the FIFO stays where it was";
  EXPECT_TRUE(takeOutputLines().empty());

  fs::remove(preferencesFile());
  writePreferences(R"({"tokbell.credit":2})");
  EXPECT_EQ(describe(await(CreditData::load())), "2") << "once it is a file again, the next call loads it";
}

// Checks that a FIFO put in the file's place while the program runs is never written through or replaced.
TEST_F(HostileFile, AFifoThatAppearsLaterFailsEachChangeAndMemoryStaysRight) {
  writePreferences(R"({"tokbell.credit":2})");
  ASSERT_EQ(describe(await(CreditData::load())), "2");
  fs::remove(preferencesFile());
  ASSERT_EQ(mkfifo(preferencesFile().c_str(), 0644), 0);
  CreditData::add();
  EXPECT_EQ(describe(await(CreditData::load())), "3");
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("Error saving preferences to disk: ")) << lines[0];
  EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
  EXPECT_TRUE(fs::is_fifo(preferencesFile()));
}

// Checks that a file reporting more than the store reads (a sparse one: its bytes are never there) fails
// every accessor as an unreadable file does, without the store ever asking for memory of that size, and
// that nothing is written over the user's file. Once it is back to its own size, the next call loads it.
TEST_F(HostileFile, ASparseFileBeyondTheBoundFailsTheLoadAndStaysUntouched) {
  const std::string content = R"({"tokbell.credit":5})";
  for (const std::uintmax_t size : {std::uintmax_t{kMaxPreferencesFileBytes} + 1, kOneTebibyte}) {
    restartProgram();
    writePreferences(content);
    fs::resize_file(preferencesFile(), size);
    for (const std::string& outcome :
         {describe(await(CreditData::load())), describe(await(SoundData::load())),
          describe(await(CreditData::add())), describe(await(SoundData::set(false)))}) {
      EXPECT_TRUE(outcome.starts_with("error: ") && outcome.find("larger than") != std::string::npos)
          << outcome << "\nsize: " << size;
    }
    EXPECT_EQ(fs::file_size(preferencesFile()), size);
    EXPECT_EQ(head(preferencesFile(), content.size()), content) << size;
    EXPECT_TRUE(takeOutputLines().empty());

    fs::resize_file(preferencesFile(), content.size());
    EXPECT_EQ(describe(await(CreditData::load())), "5") << "the next call reads the file again";
  }
}

// Checks that a file made huge while the program runs, as another window's rename would put it there, is
// neither re-read nor replaced: the change fails with its line, memory keeps it, and the file stays.
TEST_F(HostileFile, AFileThatTurnsHugeLaterFailsEachRewriteAndStaysUntouched) {
  writePreferences(R"({"tokbell.credit":2})");
  const tk::Result<PreferenceStore*> store = await(PreferenceStore::obtain());
  ASSERT_TRUE(store.ok()) << store.error().message;
  const std::string huge = R"({"tokbell.credit":7})";
  const fs::path placed = appDir() / "other-window.partial";
  std::ofstream(placed, std::ios::binary) << huge;
  fs::resize_file(placed, kOneTebibyte);
  fs::rename(placed, preferencesFile());

  EXPECT_EQ(describe(await(store.value()->increment("credit"))), "false");
  EXPECT_EQ(describe(await(CreditData::load())), "3");
  const std::vector<std::string> lines = takeOutputLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("Error saving preferences to disk: ")) << lines[0];
  EXPECT_NE(lines[0].find("larger than"), std::string::npos) << lines[0];
  EXPECT_EQ(fs::file_size(preferencesFile()), kOneTebibyte);
  EXPECT_EQ(head(preferencesFile(), huge.size()), huge);
}

}  // namespace
}  // namespace tokbell
