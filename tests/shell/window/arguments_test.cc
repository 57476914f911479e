// The command line reaches the library's entry whole: every argument after the program name, in order, byte
// for byte, with nothing parsed or consumed on the way.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/shell/window/shell_window_fixture.h"

namespace tbtest {
namespace {

// How the stand-in library writes an argument: printable ASCII as is, every other byte as \xNN.
std::string escaped(const std::string& argument) {
  std::string out;
  for (unsigned char c : argument) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

struct ArgumentsCase {
  const char* label;
  std::vector<std::string> arguments;
};

void PrintTo(const ArgumentsCase& arguments, std::ostream* out) {
  *out << arguments.label;
}

class ArgumentsTest : public ShellWindowTest, public ::testing::WithParamInterface<ArgumentsCase> {};

// Checks that the entry gets exactly the arguments after the program name and that the program still opens
// its window, so none of them was taken as an option of GLib, GTK or the shell.
TEST_P(ArgumentsTest, ReachTheEntryUnchangedAndInOrder) {
  const auto& arguments = GetParam().arguments;
  auto shell = startShell(arguments);
  ASSERT_TRUE(waitForWindow(*shell)) << "an argument stopped the program: " << shell->standardError();
  ASSERT_TRUE(waitForLine(*shell, "argv_terminated yes"));

  std::vector<std::string> expected{"entry argc=" + std::to_string(arguments.size())};
  for (size_t i = 0; i < arguments.size(); ++i)
    expected.push_back("arg " + std::to_string(i) + " " + escaped(arguments[i]));
  expected.push_back("argv_terminated yes");
  const auto lines = shell->outputLines();
  const long entry = indexOf(lines, expected.front());
  ASSERT_GE(entry, 0) << shell->standardOutput();
  const std::vector<std::string> received(
      lines.begin() + entry, lines.begin() + std::min<long>(entry + expected.size(), lines.size()));
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(shell->running());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsTest,
    ::testing::Values(ArgumentsCase{"OnlyTheProgramName", {}},
                      ArgumentsCase{"DashedAndPlain", {"--verbose", "-x", "plain", "--", "with space", ""}},
                      // Options GApplication and GTK would act on if they parsed the command line: help, the
                      // D-Bus service mode, another display, fatal warnings.
                      ArgumentsCase{"OptionsOfGLibAndGtk",
                                    {"--help", "--gapplication-service", "--display=:9999",
                                     "--g-fatal-warnings", "-h"}},
                      ArgumentsCase{"BytesThatAreNotUtf8", {"caf\xc3\xa9", "\xff\xfe", "tab\there"}}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace tbtest
