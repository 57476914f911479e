// The bootstrap's roles: the run command sets up only what building and running need, the test command
// everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/command.h"

namespace tbtest {
namespace {

const std::filesystem::path kSource = TB_SOURCE_DIR;

std::set<std::string> packagesOf(const std::string& role) {
  const auto result = runCommand({(kSource / "scripts/bootstrap.sh").string(), role, "--list"});
  EXPECT_EQ(result.status, 0) << result.errors;
  std::set<std::string> packages;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) packages.insert(line);
  return packages;
}

// Checks that the run role holds what building, packaging and running the program need and none of the test
// tools, and that the test role holds all of the run role.
TEST(BootstrapRoles, RunInstallsNoTestToolsTestInstallsEverything) {
  const auto run = packagesOf("run");
  const auto test = packagesOf("test");
  for (const char* needed : {"cmake", "libgtk-3-dev", "fonts-noto-cjk", "librsvg2-common",
                             "gstreamer1.0-plugins-good", "dpkg-dev"})
    EXPECT_TRUE(run.count(needed)) << needed;
  for (const char* tool :
       {"xvfb", "weston", "valgrind", "imagemagick", "libgtest-dev", "xdotool", "lintian"}) {
    EXPECT_FALSE(run.count(tool)) << tool << " is a test tool";
    EXPECT_TRUE(test.count(tool)) << tool;
  }
  EXPECT_TRUE(std::includes(test.begin(), test.end(), run.begin(), run.end()));
}

// Checks that the run command asks for the run role and configures without the tests, which need GoogleTest.
TEST(BootstrapRoles, RunCommandUsesTheRunRole) {
  std::ifstream in(kSource / "scripts/run.sh");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("scripts/bootstrap.sh run\n"), std::string::npos) << script;
  EXPECT_NE(script.find("-DBUILD_TESTING=OFF"), std::string::npos) << script;
}

TEST(BootstrapRoles, UnknownRoleOrActionIsRefused) {
  for (const auto& argv : {std::vector<std::string>{"nothing"}, std::vector<std::string>{"run", "--all"}}) {
    std::vector<std::string> command{(kSource / "scripts/bootstrap.sh").string()};
    command.insert(command.end(), argv.begin(), argv.end());
    EXPECT_EQ(runCommand(command).status, 2) << describe(command);
  }
}

}  // namespace
}  // namespace tbtest
