// A program the test starts: its own process group, its output in files, its exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace tbtest {

// The test process's environment with some variables changed or removed.
class Environment {
 public:
  Environment& set(const std::string& name, const std::string& value);
  Environment& unset(const std::string& name);
  std::vector<std::string> entries() const;

 private:
  std::map<std::string, std::optional<std::string>> changes_;
};

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;     // argv[0] is the program's path
    Environment environment;           // the test's environment with these changes
    std::filesystem::path output_dir;  // where <name>.stdout and <name>.stderr go
    std::string name = "child";
    std::vector<std::pair<int, int>> fds;  // (test's fd, child's fd) handed over
  };

  // Starts the program; check started() before relying on it.
  explicit ChildProcess(Options options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the process group if it still runs.
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  const std::string& startError() const { return start_error_; }
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status (128 + signal number for a signal), once the process has ended within the wait limit.
  std::optional<int> waitForExit();
  // Waits until `condition` holds, giving up when the process ends first; whether it held. It is asked once
  // more after the end, so something the process did just before it ended still counts.
  template <class Condition>
  bool waitWhileRunning(Condition condition) {
    bool held = false;
    waitUntil([&] { return (held = condition()) || !running(); });
    return held || condition();
  }
  // SIGTERM to its process group, then SIGKILL if it has not ended within the wait limit.
  void stop();
  // SIGKILL to its process group, for a program that keeps nothing and answers SIGTERM only once something
  // else wakes it up (Orca, idle in its main loop).
  void stopAtOnce();

  std::string standardOutput() const;
  std::string standardError() const;
  std::vector<std::string> outputLines() const;
  // Whether standard output has a line equal to `line`.
  bool printedLine(const std::string& line) const;

 private:
  std::filesystem::path stdout_path_;
  std::filesystem::path stderr_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  std::string start_error_;
};

std::vector<std::string> splitLines(const std::string& text);

// The file names of the shared objects mapped into process `pid` now.
std::vector<std::string> mappedLibraries(pid_t pid);

}  // namespace tbtest
