// Running a tool to completion (cmake, readelf, dpkg-deb, openssl, the validators) and keeping what it
// printed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tbtest {

struct CommandResult {
  // The exit status, or -1 when the tool did not start or did not finish in time.
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs `argv` (argv[0] looked up on PATH) with the test's environment changed by `environment`.
CommandResult runCommand(const std::vector<std::string>& argv, const Environment& environment = {});

// `argv` joined with spaces, for failure messages.
std::string describe(const std::vector<std::string>& argv);

}  // namespace tbtest
