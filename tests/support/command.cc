// Tools run as child processes with their output in a temporary folder, read back once they exit.
#include "tests/support/command.h"

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {

CommandResult runCommand(const std::vector<std::string>& argv, const Environment& environment) {
  // Declared before the child, so it is destroyed after it: the process is stopped before its
  // output folder is removed.
  TempDir output_dir("tokbell-command");
  ChildProcess::Options options;
  options.argv = argv;
  options.environment = environment;
  options.output_dir = output_dir.path();
  options.name = "command";
  ChildProcess child(std::move(options));
  CommandResult result;
  if (!child.started()) {
    result.errors = child.startError();
    return result;
  }
  // Empty when the wait limit passes. Whatever was printed until then is still kept, status stays
  // -1, and the child's destructor ends the process on return.
  const auto status = child.waitForExit();
  result.output = child.standardOutput();
  result.errors = child.standardError();
  if (status) {
    result.status = *status;
  } else {
    result.errors += "\n(" + describe(argv) + " did not finish in time)";
  }
  return result;
}

std::string describe(const std::vector<std::string>& argv) {
  std::string text;
  // The separator is added only once there is text, so "ls" and "-l" give "ls -l".
  for (const auto& argument : argv) text += (text.empty() ? "" : " ") + argument;
  return text;
}

}  // namespace tbtest
