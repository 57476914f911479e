// fork and exec with the output redirected to files, so a test can read what the program printed at any time.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace tbtest {

Environment& Environment::set(const std::string& name, const std::string& value) {
  changes_[name] = value;
  return *this;
}

Environment& Environment::unset(const std::string& name) {
  changes_[name] = std::nullopt;
  return *this;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (changes_.count(name) == 0) result.push_back(text);
  }
  for (const auto& [name, value] : changes_)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

ChildProcess::ChildProcess(Options options)
    : stdout_path_(options.output_dir / (options.name + ".stdout")),
      stderr_path_(options.output_dir / (options.name + ".stderr")) {
  // Everything the child needs is made before fork(): after it, only async-signal-safe calls.
  std::vector<char*> argv;
  for (auto& argument : options.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = options.environment.entries();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  g_autofree gchar* program = g_find_program_in_path(options.argv[0].c_str());
  if (program == nullptr) {
    start_error_ = "cannot find " + options.argv[0];
    return;
  }
  const int out = open(stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid == 0) {
    // The child dies with the test, so a crashed or killed test leaves no display server or program behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [from, to] : options.fds) {
      if (from == to) {
        fcntl(to, F_SETFD, 0);  // dup2 onto itself would leave close-on-exec set
      } else {
        dup2(from, to);
      }
    }
    execve(program, argv.data(), envp.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // also here, so stop() finds the group even before the child set it
  close(out);
  close(err);
  close(in);
  if (pid < 0) {
    start_error_ = std::string("cannot start ") + options.argv[0] + ": " + std::strerror(errno);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  stop();
}

bool ChildProcess::running() {
  if (pid_ <= 0 || exit_status_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

std::optional<int> ChildProcess::waitForExit() {
  waitUntil([&] { return !running(); });
  return exit_status_;
}

void ChildProcess::stop() {
  if (!running()) return;
  kill(-pid_, SIGTERM);
  // A generous wait: a sanitizer build reports leaks on its way out.
  if (waitForExit()) return;
  kill(-pid_, SIGKILL);
  waitForExit();
}

std::string ChildProcess::standardOutput() const {
  return readFile(stdout_path_);
}
std::string ChildProcess::standardError() const {
  return readFile(stderr_path_);
}
std::vector<std::string> ChildProcess::outputLines() const {
  return splitLines(standardOutput());
}

bool ChildProcess::printedLine(const std::string& line) const {
  for (const auto& printed : outputLines())
    if (printed == line) return true;
  return false;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> mappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> names;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      names.push_back(line.substr(slash + 1));
  }
  return names;
}

}  // namespace tbtest
