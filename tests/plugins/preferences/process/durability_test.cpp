// The order of the system calls of one rewrite, as strace sees them in a driver process: the new file is
// flushed before it is renamed over the old one, and the directory is flushed after the rename, so a power
// cut leaves the old content or the new one, never an empty file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

using Durability = testing::DataHomeFixture;

TEST_F(Durability, TheNewFileIsFlushedBeforeTheRenameAndTheDirectoryAfter) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path log = root() / "calls.log";
  {
    // A sanitizer build's leak check cannot run under ptrace; the traced driver goes without it.
    testing::DriverProcess window({"/usr/bin/strace", "-f", "-qq", "-e",
                                   "trace=openat,fsync,fdatasync,rename", "-E", "ASAN_OPTIONS=detect_leaks=0",
                                   "-o", log.string()});
    if (!window.answer().starts_with("loaded credit "))
      GTEST_SKIP() << "strace cannot trace here (ptrace not permitted?)";
    ASSERT_EQ(window.ask("tap"), "credit 1");
    ASSERT_EQ(window.ask("tap"), "credit 2") << "the second rewrite replaces an existing file";
    ASSERT_EQ(window.finish(), 0);
  }
  std::ifstream calls(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(calls, line);) lines.push_back(line);

  const std::regex created(
      R"re(openat\(.*/\.preferences\.json\.\d+\.\d+\.tmp", [^)]*O_CREAT[^)]*\) = (\d+))re");
  const std::regex renamed(R"re(rename\(".*\.tmp", ".*/preferences\.json"\) = 0)re");
  const std::regex directory(
      R"re(openat\(.*", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY\) = (\d+)|openat\(.*", O_RDONLY\|O_DIRECTORY\|O_CLOEXEC\) = (\d+))re");
  int rewrites = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_search(lines[i], match, created)) continue;
    const std::string temporary_fd = match[1];
    std::size_t rename_at = i + 1;
    bool flushed = false;
    for (; rename_at < lines.size() && !std::regex_search(lines[rename_at], renamed); ++rename_at)
      flushed = flushed || lines[rename_at].find("fsync(" + temporary_fd + ")") != std::string::npos;
    ASSERT_LT(rename_at, lines.size()) << "no rename after " << lines[i];
    EXPECT_TRUE(flushed) << "the new file is renamed unflushed: " << lines[i];
    bool directory_flushed = false;
    for (std::size_t j = rename_at + 1; j + 1 < lines.size() && !directory_flushed; ++j) {
      std::smatch opened;
      if (!std::regex_search(lines[j], opened, directory)) continue;
      const std::string fd = opened[1].matched ? opened[1].str() : opened[2].str();
      directory_flushed = lines[j + 1].find("fsync(" + fd + ")") != std::string::npos;
    }
    EXPECT_TRUE(directory_flushed) << "the directory is not flushed after " << lines[rename_at];
    ++rewrites;
  }
  EXPECT_EQ(rewrites, 2) << "calls seen:\n" << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace tokbell
