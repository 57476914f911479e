// The shared way of waiting on a program a test started: what it did counts even when it ended right after.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

// When the program ends, as seen from the wait.
enum class Ends {
  beforeTheWait,
  betweenALookAndTheCheck,  // right after the condition was asked, before the wait asks whether it runs
  whileWaitedOn,
  never,  // until the test is done
};

struct WaitCase {
  const char* name;
  // Runs with fd 3 on a pipe from the test; "read go <&3" holds it until the wait has looked once.
  const char* script;
  Ends ends;
  bool held;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.name;
}

class WaitWhileRunning : public ::testing::TestWithParam<WaitCase> {};

// Checks that the wait sees a line printed just before the end, also when the end came between its look and
// its check whether the program runs; that it gives up (instead of waiting out the limit) when the program
// ends without the line; and that it waits for a line that comes while the program runs.
TEST_P(WaitWhileRunning, SeesWhatTheProgramDidUntilItEnded) {
  const WaitCase& c = GetParam();
  TempDir dir("tokbell-child");
  int go[2];
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  ChildProcess::Options options;
  options.argv = {"sh", "-c", c.script};
  options.output_dir = dir.path();
  options.fds = {{go[0], 3}};
  ChildProcess program(std::move(options));
  close(go[0]);
  ASSERT_TRUE(program.started()) << program.startError();
  if (c.ends == Ends::beforeTheWait) {
    ASSERT_TRUE(program.waitForExit());
  }

  bool told = c.ends == Ends::beforeTheWait;  // nobody reads the pipe any more
  const bool held = program.waitWhileRunning([&] {
    const bool printed = program.printedLine("ready");
    if (!told) {
      told = write(go[1], "go\n", 3) == 3;
      if (c.ends == Ends::betweenALookAndTheCheck) {
        EXPECT_TRUE(program.waitForExit());
      }
    }
    return printed;
  });
  EXPECT_EQ(held, c.held) << program.standardOutput();
  EXPECT_EQ(program.printedLine("ready"), c.held);
  close(go[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitWhileRunning,
    ::testing::Values(
        WaitCase{"PrintedThenEnded", "echo ready", Ends::beforeTheWait, true},
        WaitCase{"EndedWithoutIt", "echo other; exit 3", Ends::beforeTheWait, false},
        WaitCase{"PrintsAndEndsRightAfterALook", "read go <&3; echo ready", Ends::betweenALookAndTheCheck,
                 true},
        WaitCase{"EndsWithoutItWhileWaitedOn", "read go <&3; echo other; exit 3", Ends::whileWaitedOn, false},
        WaitCase{"PrintsItAndGoesOn", "read go <&3; echo ready; read end <&3", Ends::never, true}),
    [](const ::testing::TestParamInfo<WaitCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace tbtest
