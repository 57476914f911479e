#include "plugins/version_source/library/version_source.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "tests/support/temp_dir.h"
#include "toolkit/loop/fake_loop.h"

namespace tokbell {
namespace {

// Each test reads a record in a fresh temporary folder, on the fake clock.
class VersionSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::installUiLoop(&loop_);
    VersionSource::registerForTesting(record());
  }
  void TearDown() override { tk::installUiLoop(nullptr); }

  std::filesystem::path record() const { return folder_ / "version.json"; }
  void writeRecord(const std::string& contents) const {
    std::ofstream(record(), std::ios::binary) << contents;
  }

  tk::Result<std::string> ask() {
    std::optional<tk::Result<std::string>> answer;
    VersionSource::installedVersion().listen([&](const tk::Result<std::string>& r) { answer = r; });
    loop_.runPending();
    if (!answer) return tk::Error{"<no answer>"};
    return *answer;
  }

  // The answer's text, or a marker that cannot be a version when it failed.
  std::string askText() {
    const tk::Result<std::string> answer = ask();
    return answer.ok() ? answer.value() : "<failed: " + answer.error().message + ">";
  }

  tbtest::TempDir folder_{"tokbell-version"};
  tk::FakeLoop loop_;
};

struct RecordCase {
  std::string name;
  std::optional<std::string> contents;  // nullopt: no record at all
  std::optional<std::string> version;   // nullopt: the answer is a failure
};

void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

class VersionRecords : public VersionSourceTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(VersionRecords, AnswerFromTheRecord) {
  const RecordCase& c = GetParam();
  if (c.contents) writeRecord(*c.contents);
  const tk::Result<std::string> answer = ask();
  if (c.version) {
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value(), *c.version);
  } else {
    ASSERT_FALSE(answer.ok()) << answer.value();
    EXPECT_NE(answer.error().message.find("\"version\""), std::string::npos) << answer.error().message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, VersionRecords,
    ::testing::Values(
        RecordCase{"text", R"({"version":"1.0.2"})", "1.0.2"},
        RecordCase{"text_kept_as_is", R"({"version":"v1.0 beta","name":"tokbell"})", "v1.0 beta"},
        RecordCase{"missing", std::nullopt, ""}, RecordCase{"empty_file", "", ""},
        RecordCase{"not_json", R"({"version":)", ""},
        RecordCase{"invalid_utf8", "{\"version\":\"1.\xFF\"}", ""},
        RecordCase{"not_an_object", R"(["1.0.2"])", ""},
        RecordCase{"number_beyond_a_double", R"({"version":"1.0.2","size":1e400})", ""},
        RecordCase{"deep_member", R"({"version":"1.0.2","x":)" + nestedArrays(100000) + "}", ""},
        RecordCase{"deep_version", R"({"version":)" + nestedArrays(100000) + "}", ""},
        RecordCase{"byte_order_mark", "\xEF\xBB\xBF{\"version\":\"1.0.2\"}", "1.0.2"},
        RecordCase{"duplicate_version", R"({"version":"1.0.1","version":"1.0.2"})", "1.0.2"},
        RecordCase{"bare_text", R"("1.0.2")", ""}, RecordCase{"no_version", R"({"name":"tokbell"})", ""},
        RecordCase{"null_version", R"({"version":null})", ""},
        RecordCase{"number_version", R"({"version":3})", std::nullopt},
        RecordCase{"true_version", R"({"version":true})", std::nullopt},
        RecordCase{"object_version", R"({"version":{"major":1}})", std::nullopt}),
    [](const ::testing::TestParamInfo<RecordCase>& tested) { return tested.param.name; });

// Checks that a record that exists but cannot be read (a folder in its place) gives empty text.
TEST_F(VersionSourceTest, UnreadableRecordGivesEmptyText) {
  std::filesystem::create_directory(record());
  const tk::Result<std::string> answer = ask();
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), "");
}

// Checks that the first answer is remembered: a changed record is not read again.
TEST_F(VersionSourceTest, RemembersTheFirstAnswer) {
  writeRecord(R"({"version":"1.0.0"})");
  ASSERT_EQ(askText(), "1.0.0");
  writeRecord(R"({"version":"2.0.0"})");
  EXPECT_EQ(askText(), "1.0.0");
}

// Checks that an empty answer is a successful one, and so remembered too.
TEST_F(VersionSourceTest, RemembersAnEmptyAnswer) {
  ASSERT_EQ(askText(), "");
  writeRecord(R"({"version":"1.0.0"})");
  EXPECT_EQ(askText(), "");
}

// Checks that a failure is not remembered: the next call reads the record again.
TEST_F(VersionSourceTest, ForgetsAFailure) {
  writeRecord(R"({"version":3})");
  ASSERT_FALSE(ask().ok());
  writeRecord(R"({"version":"1.0.0"})");
  EXPECT_EQ(askText(), "1.0.0");
}

// Checks that calls made while the record is being read get the same answer.
TEST_F(VersionSourceTest, CallsDuringTheReadShareIt) {
  writeRecord(R"({"version":"1.0.0"})");
  std::vector<std::string> answers;
  VersionSource::installedVersion().onValue("read the installed version",
                                            [&](const std::string& v) { answers.push_back(v); });
  VersionSource::installedVersion().onValue("read the installed version",
                                            [&](const std::string& v) { answers.push_back(v); });
  loop_.runPending();
  EXPECT_EQ(answers, (std::vector<std::string>{"1.0.0", "1.0.0"}));
}

// Checks that the answer always comes later, also once it is remembered, never inside the call.
TEST_F(VersionSourceTest, AnswersOnlyAfterTheCall) {
  writeRecord(R"({"version":"1.0.0"})");
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    bool answered = false;
    VersionSource::installedVersion().onValue("read the installed version",
                                              [&](const std::string&) { answered = true; });
    EXPECT_FALSE(answered);
    loop_.runPending();
    EXPECT_TRUE(answered);
  }
}

// Checks that re-installing forgets what the earlier source remembered.
TEST_F(VersionSourceTest, ReinstallingStartsAfresh) {
  writeRecord(R"({"version":"1.0.0"})");
  ASSERT_EQ(askText(), "1.0.0");
  writeRecord(R"({"version":"2.0.0"})");
  VersionSource::registerForTesting(record());
  EXPECT_EQ(askText(), "2.0.0");
}

// Checks the product's source: the record the build wrote, found beside the running executable.
TEST_F(VersionSourceTest, ProductSourceReadsTheBuildsRecordBesideTheExecutable) {
  VersionSource::registerWith();
  const tk::Result<std::string> answer = ask();
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), TOKBELL_PROJECT_VERSION);
}

}  // namespace
}  // namespace tokbell
