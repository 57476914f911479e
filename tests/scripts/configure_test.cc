// Configuring on a machine set up only for running (scripts/bootstrap.sh run): without GoogleTest and Google
// Benchmark the program still configures, with the tests left out, and the configure says which.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

// Checks each choice of the tests against the test tools being there or not: left unset, the tests follow
// the tools; asked for without them, the configure stops and says what to install.
TEST(Configure, TestsAreBuiltWhereAskedForOrWhereTheirToolsAre) {
  const std::vector<std::string> hidden = {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                           "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"};
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } cases[] = {
      {"run role only", hidden, 0,
       "Tests and benchmarks: not built (GoogleTest and Google Benchmark not installed; scripts/bootstrap.sh "
       "test installs what they need)"},
      {"tools there", {}, 0, "Tests and benchmarks: built (GoogleTest and Google Benchmark are installed"},
      {"asked for without the tools",
       {hidden[0], hidden[1], "-DBUILD_TESTING=ON"},
       1,
       "scripts/bootstrap.sh test installs what they need"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir build("tokbell-configure");
    std::vector<std::string> command = {TB_CMAKE_COMMAND,      "-S", TB_SOURCE_DIR, "-B",
                                        build.path().string(), "-G", "Ninja"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult configure = runCommand(command);
    EXPECT_EQ(configure.status, c.status) << configure.output << configure.errors;
    EXPECT_NE((configure.output + configure.errors).find(c.says), std::string::npos)
        << configure.output << configure.errors;
  }
}

}  // namespace
}  // namespace tbtest
