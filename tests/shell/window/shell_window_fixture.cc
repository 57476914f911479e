// The shell window tests' shared set-up and waits.
#include "tests/shell/window/shell_window_fixture.h"

#include <algorithm>

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {

// Starts the test program on a display server of the test's own and turns its output, windows and
// probe report into values a test can compare. SetUp has to pass first, because the X helpers go
// through a connection made there. A wait that fails records a non-fatal failure with the
// program's errors and hands back an empty value or false, so the calling test has to check the
// result and stop itself.
Environment withWindowProbe(Environment environment, const std::filesystem::path& report) {
  environment.set("LD_PRELOAD", TB_WINDOW_PROBE).set("TB_WINDOW_PROBE_REPORT", report.string());
  return environment;
}

// Each ASSERT returns from this function only, so a derived SetUp that calls it must check
// HasFatalFailure() before it uses x_.
void ShellWindowTest::SetUp() {
  ASSERT_TRUE(xvfb_.started()) << "the test needs its own X server: " << xvfb_.error();
  x_ = std::make_unique<XConnection>(xvfb_.display());
  ASSERT_TRUE(x_->connected()) << "cannot connect to " << xvfb_.display();
  ASSERT_TRUE(std::filesystem::exists(kTestShell)) << kTestShell << " is missing: build tokbell_test_bundle";
}

std::unique_ptr<ChildProcess> ShellWindowTest::startShell(const std::vector<std::string>& arguments,
                                                          std::optional<Environment> environment,
                                                          const std::string& name) {
  auto shell =
      launch(kTestShell, arguments, environment ? std::move(*environment) : shellEnvironment(), home_, name);
  EXPECT_TRUE(shell->started()) << shell->startError();
  return shell;
}

std::optional<Window> ShellWindowTest::waitForWindow(ChildProcess& shell) {
  const std::vector<Window> windows = x_->waitForWindowsOf(shell);
  // Two windows fail just as none does, so a stray extra window cannot pass unnoticed.
  if (windows.size() != 1) {
    ADD_FAILURE() << "expected one window of the shell, found " << windows.size()
                  << "; its errors: " << shell.standardError();
    return std::nullopt;
  }
  return windows.front();
}

bool ShellWindowTest::waitForLine(ChildProcess& shell, const std::string& line) {
  const bool printed = shell.waitWhileRunning([&] { return shell.printedLine(line); });
  if (!printed)
    ADD_FAILURE() << "never printed \"" << line << "\"; it printed:\n"
                  << shell.standardOutput() << "errors:\n"
                  << shell.standardError();
  return printed;
}

std::string ShellWindowTest::waitForLineStartingWith(ChildProcess& shell, const std::string& prefix) {
  std::vector<std::string> found;
  // The predicate refills found on each poll, so the lines that end the wait are the ones returned
  // and the log is not read again.
  shell.waitWhileRunning([&] { return !(found = linesStartingWith(shell.outputLines(), prefix)).empty(); });
  if (found.empty()) {
    ADD_FAILURE() << "never printed a line starting with \"" << prefix << "\"; it printed:\n"
                  << shell.standardOutput() << "errors:\n"
                  << shell.standardError();
    return {};
  }
  return found.front();
}

std::map<std::string, std::string> ShellWindowTest::waitForReport(const std::filesystem::path& path) {
  if (!waitUntil([&] { return std::filesystem::exists(path); }))
    ADD_FAILURE() << "the window probe wrote no report to " << path;
  return readReport(path);
}

void WaylandShellTest::SetUp() {
  ASSERT_TRUE(wayland_.started()) << "the test needs its own compositor: " << wayland_.error();
  ASSERT_TRUE(std::filesystem::exists(kTestShell)) << kTestShell << " is missing: build tokbell_test_bundle";
}

std::unique_ptr<ChildProcess> WaylandShellTest::startShell(Environment environment) {
  // The report path must stay the same as the one waitForReport reads below.
  auto shell = wayland_.launch(
      kTestShell, withWindowProbe(std::move(environment), wayland_.home().root() / "window.report"),
      "tokbell");
  EXPECT_TRUE(shell->started()) << shell->startError();
  return shell;
}

std::map<std::string, std::string> WaylandShellTest::waitForReport(ChildProcess& shell) {
  // The tbtest:: qualifier is needed: inside the class the member of the same name hides the free
  // function.
  auto report = tbtest::waitForReport(wayland_.home().root() / "window.report", shell);
  if (report.empty()) ADD_FAILURE() << "no window on weston; errors: " << shell.standardError();
  return report;
}

// Compares whole lines and gives the first match: "entry argc=0" in {"attach", "entry argc=0"}
// gives 1.
long indexOf(const std::vector<std::string>& lines, const std::string& line) {
  const auto found = std::find(lines.begin(), lines.end(), line);
  return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  // rfind from position 0 can match only at the start of a line. The prefix "draw 1 " with its
  // final space takes "draw 1 1280x720@1" but not "draw 10 1280x720@1".
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

}  // namespace tbtest
