// posix_spawn with the output redirected to files, so a test can read what the program printed at any time.
#include "tests/shell/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>

#include "tests/shell/support/temp_dir.h"

// Starts a program in a process group of its own, with its output going to two files, and follows
// it until it ends. Its environment is the test process's own with the recorded changes laid over
// it. The exit status is collected in one place, the running check, which waiting and stopping
// both go through. Because the output sits in files, it can be read while the program still runs.
extern char** environ;

namespace tbtest {

Environment& Environment::set(const std::string& name, const std::string& value) {
  changes_[name] = value;
  return *this;
}

Environment& Environment::unset(const std::string& name) {
  // The empty optional marks a removal, which differs from setting the variable to an empty text.
  changes_[name] = std::nullopt;
  return *this;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // A changed name is left out here and added below only if it has a value. With HOME=/a
    // inherited and HOME set to /b, the result has HOME=/b and no second HOME entry.
    if (changes_.count(name) == 0) result.push_back(text);
  }
  for (const auto& [name, value] : changes_)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

ChildProcess::ChildProcess(Options options)
    : stdout_path_(options.output_dir / (options.name + ".stdout")),
      stderr_path_(options.output_dir / (options.name + ".stderr")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added, so a mapping onto 1 or 2 replaces the output
  // file opened above.
  for (const auto& [from, to] : options.fds) posix_spawn_file_actions_adddup2(&actions, from, to);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its pid. stop() depends on this
  // when it signals -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> argv;
  // These pointers lead into the strings of `options` and `environment`, which must stay unchanged
  // until the spawn call returns.
  for (auto& argument : options.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = options.environment.entries();
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    start_error_ = std::string("cannot start ") + options.argv[0] + ": " + std::strerror(failed);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() {
  // Once the status is stored the pid is not waited for again, since a child can be reaped only
  // once.
  if (pid_ <= 0 || exit_status_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  // A death by signal is reported the way a shell does it: SIGTERM, number 15, gives 143.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  waitUntil([&] { return !running(); }, limit);
  return exit_status_;
}

void ChildProcess::stop() {
  if (!running()) return;
  // The negative pid addresses the whole group, so helpers the program started get the signal too.
  // SIGKILL follows only if the program is still there after ten seconds.
  kill(-pid_, SIGTERM);
  if (waitForExit(std::chrono::seconds(10))) return;
  kill(-pid_, SIGKILL);
  waitForExit(std::chrono::seconds(10));
}

std::string ChildProcess::standardOutput() const { return readFile(stdout_path_); }
std::string ChildProcess::standardError() const { return readFile(stderr_path_); }
std::vector<std::string> ChildProcess::outputLines() const { return splitLines(standardOutput()); }

bool ChildProcess::printedLine(const std::string& line) const {
  for (const auto& printed : outputLines())
    if (printed == line) return true;
  return false;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The newline is dropped and a last line without one still counts: "a\nb" and "a\nb\n" both give
  // two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tbtest
