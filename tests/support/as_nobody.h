// Programs a test runs as another user. The suite runs as root, which ignores file modes, so a case that must
// meet them runs its program as nobody. Nobody may not be able to enter the build folder (a checkout in
// root's home, mode 0700), so the program runs from a copy in a folder that every user can enter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tbtest {

// Why programs cannot run as nobody here, or "" when they can. A suite that is not root already meets file
// modes and runs them as itself, so it has no reason to give.
std::string whyNotAsNobody();

// `argv` as nobody runs it: through setpriv, its program (argv[0]) copied into a temporary folder that every
// user can enter and removed with this object. Unchanged when the suite is not root. The program must load no
// library of the build tree, as the test programs and drivers, linked with static targets, do not.
class AsNobody {
 public:
  explicit AsNobody(std::vector<std::string> argv);
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;

  const std::vector<std::string>& argv() const { return argv_; }

 private:
  std::optional<TempDir> folder_;
  std::vector<std::string> argv_;
};

}  // namespace tbtest
