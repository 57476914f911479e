// A window killed at any moment of its rewrites leaves a whole preferences file, by rename and in place, and
// the temporary file it may leave behind does not outlive the next start.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>

#include "plugins/preferences/library/preference_store.h"
#include "plugins/preferences/library/preferences_file.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

class KilledRewrite : public testing::DataHomeFixture {
 protected:
  fs::path driverDir() const { return dataHome() / DRIVER_EXECUTABLE_NAME; }
  fs::path driverFile() const { return driverDir() / kPreferencesFileName; }
  // The file holding `content`, in a folder that nobody (or, not as root, the owner) may not write while
  // the file may be written: only an in-place rewrite can save.
  void prepareInPlace(std::string_view content) const {
    fs::create_directories(driverDir());
    fs::permissions(driverDir(), kReachable);
    std::ofstream(driverFile(), std::ios::binary | std::ios::trunc) << content;
    fs::permissions(root(), kReachable);
    fs::permissions(dataHome(), kReachable);
    fs::permissions(driverDir(), kReachable & ~fs::perms::owner_write);
    fs::permissions(driverFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read |
                                      fs::perms::others_write);
  }
  // Lets the folder be removed when the suite is not root.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(driverDir(), kReachable, ignored);
  }

  static constexpr fs::perms kReachable = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(driverDir()))
      if (entry.path().filename() != kPreferencesFileName) names.push_back(entry.path().filename());
    return names;
  }

  // Starts a window (as `user`), lets it run `command` and kills it after a random delay, `rounds` times;
  // after each kill, `check` gets the file as it was left, parsed, and the round.
  void killAtRandomMoments(int rounds, testing::DriverUser user, const std::string& command,
                           const std::function<void(const nlohmann::json&, int)>& check) {
    // Fixed seed: the kill moments vary with scheduling anyway, the spread of delays stays the same.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
      testing::DriverProcess window(user);
      ASSERT_TRUE(window.answer().starts_with("loaded credit ")) << "round " << round;
      // Its first rewrite runs after the removal of stale files that the first load started.
      ASSERT_TRUE(window.ask("tap").starts_with("credit ")) << "round " << round;
      ASSERT_EQ(temporaries(), std::vector<std::string>{})
          << "round " << round << ": a leftover outlived a start";
      ASSERT_NE(tbtest::readFile(driverDir() / kPreferencesFileName).find("\"tokbell.credit\""),
                std::string::npos)
          << "round " << round << ": the tap did not reach the file";
      window.send(command);
      ASSERT_NE(window.answer(), "(the driver ended)") << "round " << round;
      usleep(static_cast<useconds_t>(delay_us(random)));
      window.kill9();
      leftovers_ += static_cast<int>(temporaries().size());

      std::ifstream in(driverDir() / kPreferencesFileName, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const nlohmann::json file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      ASSERT_TRUE(file.is_object()) << "round " << round << ": " << text;
      ASSERT_EQ(file.value("keep", ""), "me") << "round " << round << ": " << text;
      check(file, round);
    }
  }

  int leftovers_ = 0;
};

// Checks, over 220 kills at random moments of rapid rewrites, that the file is never empty, torn or missing
// its foreign member, that the count never goes back, and that every leftover is gone once the next window
// has started and written.
TEST_F(KilledRewrite, EveryKillLeavesAWholeFileAndNoLeftoverOutlivesTheNextStart) {
  fs::create_directories(driverDir());
  std::ofstream(driverDir() / kPreferencesFileName) << R"({"keep":"me","tokbell.credit":0})";
  std::int64_t last_credit = 0;
  killAtRandomMoments(
      220, testing::DriverUser::self, "forever", [&last_credit](const nlohmann::json& file, int round) {
        ASSERT_TRUE(file["tokbell.credit"].is_number_integer()) << "round " << round << ": " << file.dump();
        const auto credit = file["tokbell.credit"].get<std::int64_t>();
        ASSERT_GE(credit, last_credit) << "round " << round << ": the count went back";
        last_credit = credit;
      });
  RecordProperty("leftovers_removed", leftovers_);
  testing::DriverProcess last;
  last.answer();
  last.ask("tap");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// Checks the in-place rewrite over 120 kills at random moments while the file grows and shrinks: each
// leaves a whole file with its foreign member.
TEST_F(KilledRewrite, EveryKillOfAnInPlaceRewriteLeavesAWholeFile) {
  if (const std::string why_not = tbtest::whyNotAsNobody(); !why_not.empty()) GTEST_SKIP() << why_not;
  prepareInPlace(R"({"keep":"me","tokbell.credit":0})");
  killAtRandomMoments(120, testing::DriverUser::nobody, "churn", [](const nlohmann::json& file, int round) {
    ASSERT_TRUE(!file.contains("tokbell.credit") || file["tokbell.credit"].is_number_integer())
        << "round " << round << ": " << file.dump();
  });
  EXPECT_EQ(leftovers_, 0) << "nothing can be made beside the file";
}

// Checks, with a kill as each system call of a shrinking in-place rewrite begins, that the file is the old
// content or the new one (then padded with spaces), never the new text over the old tail.
TEST_F(KilledRewrite, AKillAtEachStepOfAnInPlaceRewriteLeavesTheOldOrTheNewContent) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  if (const std::string why_not = tbtest::whyNotAsNobody(); !why_not.empty()) GTEST_SKIP() << why_not;
  const std::string old_text = R"({"keep":"me","tokbell.sound":false})";
  const std::string new_text = R"({"keep":"me","tokbell.sound":true})";
  // The calls of one in-place rewrite, in order, each as strace counts it (per call name).
  const struct {
    const char* call;
    int nth;
  } steps[] = {{"pwritev", 1}, {"fsync", 1}, {"ftruncate", 1}, {"fsync", 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.call) + " #" + std::to_string(step.nth));
    prepareInPlace(old_text);
    // strace follows setpriv into the driver. A sanitizer build's leak check cannot run under ptrace; the
    // traced driver goes without it.
    const std::vector<std::string> strace = {
        "/usr/bin/strace",
        "-f",
        "-qq",
        "-o",
        "/dev/null",
        "-e",
        "inject=" + std::string(step.call) + ":signal=KILL:when=" + std::to_string(step.nth),
        "-E",
        "ASAN_OPTIONS=detect_leaks=0"};
    testing::DriverProcess window(strace, testing::DriverUser::nobody);
    if (window.answer() != "loaded credit 0")
      GTEST_SKIP() << "strace cannot trace here (ptrace not permitted?)";
    window.send("sound on");
    ASSERT_EQ(window.answer(), "(the driver ended)") << "no kill at this call";
    std::string text = tbtest::readFile(driverFile());
    const bool padded = text.size() > new_text.size() && text.starts_with(new_text) &&
                        text.find_first_not_of(' ', new_text.size()) == std::string::npos;
    EXPECT_TRUE(text == old_text || text == new_text || padded) << text;
  }
}

// Checks, with the file's size limit (as a full disk sets it) at or beyond the old length, that an in-place
// rewrite which grows the file and dies at the limit leaves the old content, spaces after it at most.
TEST_F(KilledRewrite, AnInPlaceRewriteThatCannotGrowTheFileLeavesTheOldContent) {
  if (const std::string why_not = tbtest::whyNotAsNobody(); !why_not.empty()) GTEST_SKIP() << why_not;
  const std::string old_text = R"({"keep":"me","tokbell.credit":9})";
  for (const std::size_t room : {std::size_t{0}, std::size_t{10}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " more bytes");
    prepareInPlace(old_text);
    // A write beyond the limit is cut short at it, and the next one raises SIGXFSZ, which ends the driver.
    const std::vector<std::string> limited = {"/usr/bin/prlimit",
                                              "--fsize=" + std::to_string(old_text.size() + room)};
    testing::DriverProcess window(limited, testing::DriverUser::nobody);
    ASSERT_EQ(window.answer(), "loaded credit 9");
    window.send("sound off");
    ASSERT_EQ(window.answer(), "(the driver ended)") << "the limit was not reached";
    const std::string text = tbtest::readFile(driverFile());
    EXPECT_TRUE(text.starts_with(old_text) &&
                text.find_first_not_of(' ', old_text.size()) == std::string::npos)
        << text;
  }
}

// Checks that a file whose name only looks like one of ours, its pid and counter missing, is left alone.
TEST_F(KilledRewrite, AFileNamedLikeATemporaryWithoutItsPidIsKept) {
  // Alone in the folder, so nothing after its name in the directory listing ends a read past it.
  const fs::path lookalike = appDir() / ("." + std::string(kPreferencesFileName) + ".tmp");
  fs::create_directories(appDir());
  std::ofstream(lookalike) << "someone else's";
  const tk::Result<PreferenceStore*> store = await(PreferenceStore::obtain());
  ASSERT_TRUE(store.ok()) << store.error().message;
  // Rewritten after the removal of stale files, on the same thread.
  EXPECT_EQ(testing::describe(await(store.value()->writeInt("credit", 1))), "true");
  EXPECT_EQ(tbtest::readFile(lookalike), "someone else's");
}

}  // namespace
}  // namespace tokbell
