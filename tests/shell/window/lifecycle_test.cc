// The run's ends: a failed registration, the window closed, a second start, a bundle without its library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/shell/window/shell_window_fixture.h"
#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

using LifecycleTest = ShellWindowTest;

std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const auto& line : splitLines(text))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Checks that a registration that fails gives one warning line with GIO's message, no window and status 1,
// without the library ever being started.
TEST_F(LifecycleTest, FailedRegistrationWarnsOnceAndExitsWithOne) {
  const std::string preload = std::string(TB_REGISTER_FAILURE_PROBE) + ":" + TB_WINDOW_PROBE;
  auto shell =
      startShell({"--some-argument"}, shellEnvironment()
                                          .set("LD_PRELOAD", preload)
                                          .set("TB_WINDOW_PROBE_REPORT", reportPath("window").string()));
  EXPECT_EQ(shell->waitForExit(), 1);

  const auto errors = nonEmptyLines(shell->standardError());
  ASSERT_EQ(errors.size(), 1u) << shell->standardError();
  EXPECT_NE(errors.front().find("WARNING **"), std::string::npos) << errors.front();
  EXPECT_NE(errors.front().find(": Failed to register: the test refused the registration"), std::string::npos)
      << errors.front();
  EXPECT_EQ(shell->standardOutput(), "") << "the library was started";
  EXPECT_FALSE(std::filesystem::exists(reportPath("window"))) << "a window was shown";
}

// Checks that closing the window ends the run with status 0 and that every copy of the kept arguments (the
// shell's and the engine project's) is freed exactly once on the way out.
TEST_F(LifecycleTest, ClosingTheWindowExitsWithZeroAndFreesTheKeptArguments) {
  const std::string marker = "--argument-probe-marker";
  const auto probe_report = home_.root() / "arguments.report";
  auto shell = startShell({marker, "second"}, shellEnvironment()
                                                  .set("LD_PRELOAD", TB_ARGUMENT_FREE_PROBE)
                                                  .set("TB_ARGUMENT_PROBE_MARKER", marker)
                                                  .set("TB_ARGUMENT_PROBE_REPORT", probe_report.string()));
  const auto window = waitForWindow(*shell);
  ASSERT_TRUE(window);
  ASSERT_NE(waitForLineStartingWith(*shell, "draw 1 "), "");

  x_->askToClose(*window);
  EXPECT_EQ(shell->waitForExit(), 0) << shell->standardError();

  const auto events = splitLines(readFile(probe_report));
  const auto copies = linesStartingWith(events, "copied ");
  ASSERT_GE(copies.size(), 1u) << "the shell never copied its arguments";
  EXPECT_EQ(copies.front(), "copied 0");
  for (size_t i = 0; i < copies.size(); ++i) {
    const auto frees = linesStartingWith(events, "freed " + std::to_string(i));
    EXPECT_EQ(frees.size(), 1u) << "copy " << i << " of the arguments; probe saw:\n"
                                << readFile(probe_report);
  }
}

// Checks that a second start while the first runs is an instance of its own with its own window.
TEST_F(LifecycleTest, TwoStartsOpenTwoWindows) {
  auto first = startShell({}, std::nullopt, "first");
  ASSERT_TRUE(waitForWindow(*first));
  auto second = startShell({}, std::nullopt, "second");
  const auto second_window = waitForWindow(*second);
  ASSERT_TRUE(second_window);

  EXPECT_TRUE(first->running());
  EXPECT_TRUE(second->running());
  EXPECT_EQ(x_->windowsOf(first->pid()).size(), 1u);
  EXPECT_NE(x_->windowsOf(first->pid()).front(), *second_window);
  EXPECT_NE(waitForLineStartingWith(*second, "draw 1 "), "");
}

// Checks that a bundle whose application library is missing, exports no interface or lacks an entry point
// stops with one line naming the library and the failure status.
TEST_F(LifecycleTest, AnApplicationLibraryThatCannotStartStopsWithOneLine) {
  struct Case {
    const char* name = nullptr;
    std::filesystem::path core;  // what lib/libtokbell_core.so is, or nothing
    const char* reason = nullptr;
  };
  const Case cases[] = {
      {"missing", {}, "No such file"},
      // A library of the bundle that is not the application's.
      {"without its interface", kTestBundle / "lib/libtokbell_link.so", "does not export"},
      {"lacking an entry point", TB_ENTRYLESS_CORE, "leaves entries of its interface table empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir bundle("tokbell-bundle");
    std::filesystem::copy_file(kTestShell, bundle / "tokbell");
    std::filesystem::create_directories(bundle / "lib");
    for (const auto& library : std::filesystem::directory_iterator(kTestBundle / "lib"))
      if (library.path().filename() != "libtokbell_core.so")
        std::filesystem::create_symlink(library.path(), bundle.path() / "lib" / library.path().filename());
    if (!c.core.empty()) std::filesystem::create_symlink(c.core, bundle.path() / "lib/libtokbell_core.so");

    auto shell = launch(bundle / "tokbell", {}, shellEnvironment(), home_, "tokbell");
    EXPECT_EQ(shell->waitForExit(), EXIT_FAILURE);
    const auto errors = nonEmptyLines(shell->standardError());
    ASSERT_EQ(errors.size(), 1u) << shell->standardError();
    EXPECT_EQ(errors.front().rfind("tokbell: cannot start the application library: ", 0), 0u)
        << errors.front();
    EXPECT_NE(errors.front().find("libtokbell_core.so"), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find(c.reason), std::string::npos) << errors.front();
  }
}

}  // namespace
}  // namespace tbtest
