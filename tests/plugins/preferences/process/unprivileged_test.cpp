// File modes as an ordinary user meets them. The suite runs as root, which ignores modes, so each case runs
// the driver as nobody (or as the current user when the suite is not root).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

// The test process sets up owners and modes, then the driver meets them as uid_ and gid_. A case
// calls prepare() before it starts the driver, since the driver loads the file at once.
class Unprivileged : public testing::DataHomeFixture {
 protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so no case starts with
    // uid_ and gid_ unset.
    if (const std::string why_not = tbtest::whyNotAsNobody(); !why_not.empty()) GTEST_SKIP() << why_not;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const group* nogroup = getgrnam("nogroup");
      ASSERT_TRUE(nobody && nogroup);
      uid_ = nobody->pw_uid;
      gid_ = nogroup->gr_gid;
    } else {
      uid_ = geteuid();
      gid_ = getegid();
    }
    // Leaves 0755: the driver's user must be able to pass through the root to reach the data home,
    // but not to write in it.
    fs::permissions(root(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::create_directories(driverDir());
    fs::permissions(dataHome(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }

  fs::path driverDir() const { return dataHome() / DRIVER_EXECUTABLE_NAME; }
  fs::path driverFile() const { return driverDir() / kPreferencesFileName; }

  // The directory (writable by the user or not) and, when `content` is given, the file with `mode`.
  void prepare(bool directory_writable, const char* content, fs::perms mode) {
    // Ownership alone decides whether the directory is writable, as its mode is 0755 either way:
    // as owner the user may create and rename entries, while under owner 0 an ordinary user may
    // only list and enter it.
    ASSERT_EQ(chown(driverDir().c_str(), directory_writable ? uid_ : 0, directory_writable ? gid_ : 0), 0);
    fs::permissions(driverDir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    if (!content) return;
    std::ofstream(driverFile(), std::ios::binary) << content;
    ASSERT_EQ(chown(driverFile().c_str(), uid_, gid_), 0);
    // Set last, because a mode without owner write would stop an ordinary user from opening the
    // file to fill it.
    fs::permissions(driverFile(), mode);
  }

  std::string fileText() const {
    std::ifstream in(driverFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Sorted because directory iteration has no fixed order. Comparing the whole list also reveals a
  // temporary file left behind.
  std::vector<std::string> namesInDriverDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(driverDir())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Mode 0444: even the owner, which is the driver's user, lacks write permission.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Checks that a read-only file is never replaced, that every change prints one line, and memory stays right.
TEST_F(Unprivileged, AReadOnlyFileIsKeptByteForByteAndEachChangePrintsOneLine) {
  // The uneven spacing and the foreign member make a parse and re-save show up as changed bytes,
  // even if the values survived.
  const char* content = R"({ "tokbell.credit": 5, "mine": [1,  2] })";
  // In a writable directory a rename could replace the file whatever its mode, so this case shows
  // that the store respects the file's own mode.
  prepare(/*directory_writable=*/true, content, kReadOnly);
  testing::DriverProcess window(testing::DriverUser::nobody);
  EXPECT_EQ(window.answer(), "loaded credit 5");
  EXPECT_EQ(window.ask("tap"), "credit 6");
  EXPECT_EQ(window.ask("tap"), "credit 7");
  EXPECT_EQ(window.ask("sound off"), "sound done");
  EXPECT_EQ(window.ask("show"), "credit 7 sound false");
  const std::vector<std::string> lines = window.takeDiagnostics();
  // Two taps and one switch are three changes; the show only reads and adds no line.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) EXPECT_NE(line.find("Permission denied"), std::string::npos) << line;
  EXPECT_EQ(window.finish(), 0);
  EXPECT_EQ(fileText(), content);
  EXPECT_EQ(fs::status(driverFile()).permissions() & fs::perms::all, kReadOnly);
  EXPECT_EQ(namesInDriverDir(), std::vector<std::string>{kPreferencesFileName});
}

// Checks the in-place fallback: the file is saved, keeps its mode and owner, and nothing is left beside it.
TEST_F(Unprivileged, AWritableFileInAReadOnlyDirectoryIsRewrittenInPlace) {
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  // The user owns the file and may write it, but can neither create a temporary file beside it nor
  // rename one over it.
  prepare(/*directory_writable=*/false, R"({"tokbell.credit":5,"mine":"a long foreign member"})", mode);
  testing::DriverProcess window(testing::DriverUser::nobody);
  EXPECT_EQ(window.answer(), "loaded credit 5");
  EXPECT_EQ(window.ask("tap"), "credit 6");
  EXPECT_EQ(window.ask("reset"), "reset done");
  EXPECT_EQ(window.ask("tap"), "credit 1");
  EXPECT_TRUE(window.takeDiagnostics().empty());
  EXPECT_EQ(window.finish(), 0);
  // The reset removes the credit member and the next tap adds it anew, so it now follows "mine"
  // and counts from 1, not 7.
  EXPECT_EQ(fileText(), R"({"mine":"a long foreign member","tokbell.credit":1})") << "shorter, so truncated";
  struct stat status {};
  ASSERT_EQ(stat(driverFile().c_str(), &status), 0);
  // The mask drops the file type bits of st_mode and keeps the permission and special bits, here
  // 0640.
  EXPECT_EQ(status.st_mode & 07777, static_cast<unsigned>(mode));
  EXPECT_EQ(status.st_uid, uid_);
  EXPECT_EQ(namesInDriverDir(), std::vector<std::string>{kPreferencesFileName});
}

// With no file to rewrite in place and no right to create one, neither tap can be saved, yet the
// count in memory still goes from 0 to 2 and each tap reports its own failure.
TEST_F(Unprivileged, AReadOnlyDirectoryWithoutAFilePrintsOneLinePerChange) {
  // The mode is unused here, because prepare() returns before it creates a file when the content
  // is null.
  prepare(/*directory_writable=*/false, nullptr, {});
  testing::DriverProcess window(testing::DriverUser::nobody);
  EXPECT_EQ(window.answer(), "loaded credit 0");
  EXPECT_EQ(window.ask("tap"), "credit 1");
  EXPECT_EQ(window.ask("tap"), "credit 2");
  const std::vector<std::string> lines = window.takeDiagnostics();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) EXPECT_NE(line.find("Permission denied"), std::string::npos) << line;
  EXPECT_EQ(window.finish(), 0);
  EXPECT_FALSE(fs::exists(driverFile()));
}

// Checks that a rewrite by rename in a writable directory keeps the file's mode, owner and group.
TEST_F(Unprivileged, ARewriteByRenameKeepsModeOwnerAndGroup) {
  // Mode 0604 is unusual on purpose of the check: a new file made with 0666 under the common umask
  // 022 would be 0644, so a mode that was not carried over would show.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  prepare(/*directory_writable=*/true, R"({"tokbell.credit":1})", mode);
  testing::DriverProcess window(testing::DriverUser::nobody);
  EXPECT_EQ(window.answer(), "loaded credit 1");
  EXPECT_EQ(window.ask("tap"), "credit 2");
  // The driver has ended before the file is examined, so no rewrite can still be under way.
  EXPECT_EQ(window.finish(), 0);
  EXPECT_EQ(fileText(), R"({"tokbell.credit":2})");
  struct stat status {};
  ASSERT_EQ(stat(driverFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, static_cast<unsigned>(mode));
  EXPECT_EQ(status.st_uid, uid_);
  EXPECT_EQ(status.st_gid, gid_);
}

}  // namespace
}  // namespace tokbell
