// The install-time step that writes the desktop entry: for a prefix with spaces, quotes, dollars, backslashes
// or percent signs, the entry stays valid and a menu launching it runs exactly that prefix's bin/tokbell.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const std::string kAppId = TB_APP_ID;

// Runs the step the way the install does, for `prefix`; returns its result.
CommandResult writeEntry(const fs::path& prefix, const fs::path& staging) {
  return runCommand({TB_CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + prefix.string(),
                     "-DTOKBELL_DESKTOP_TEMPLATE=" + std::string(TB_DESKTOP_TEMPLATE),
                     "-DTOKBELL_DESKTOP_STAGING_DIR=" + staging.string(), "-P",
                     std::string(TB_SOURCE_DIR) + "/packaging/write_desktop_entry.cmake"},
                    Environment().unset("DESTDIR"));
}

// A stand-in bin/tokbell that writes the path it was started as into $TB_LAUNCH_MARKER.
void writeStandIn(const fs::path& program) {
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$0\" > \"$TB_LAUNCH_MARKER\"\n";
  fs::permissions(program, fs::perms::owner_all);
}

// The program an Exec value (as written in the file) starts, read by the format's rules with no leniency:
// only the string escapes \s \n \t \r \\; one argument, quoted when it holds a reserved character, where only
// \", \`, \$ and \\ may be escaped; "%%" for a percent sign and no field code. Nothing when a rule is broken.
std::optional<std::string> strictExecProgram(const std::string& raw) {
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      value += raw[i];
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    const std::string escapes = "sntr\\", meanings = " \n\t\r\\";
    const auto known = escapes.find(raw[i]);
    if (known == std::string::npos) return std::nullopt;
    value += meanings[known];
  }
  std::string argument;
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  if (!value.empty() && value.front() == '"') {
    if (value.size() < 2 || value.back() != '"') return std::nullopt;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      const char c = value[i];
      if (c == '\\') {
        if (i + 2 == value.size() || std::string("\"`$\\").find(value[i + 1]) == std::string::npos)
          return std::nullopt;
        argument += value[++i];
      } else if (std::string("\"`$").find(c) != std::string::npos) {
        return std::nullopt;
      } else {
        argument += c;
      }
    }
  } else {
    if (value.find_first_of(reserved) != std::string::npos) return std::nullopt;
    argument = value;
  }
  std::string program;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '%') {
      program += argument[i];
    } else if (i + 1 < argument.size() && argument[i + 1] == '%') {
      program += '%';
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return program;
}

// The raw value of the Exec line of the entry file.
std::string rawExec(const fs::path& entry) {
  std::istringstream lines(readFile(entry));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return {};
}

// Checks, for each kind of character the desktop entry format reserves, that the written entry validates and
// that GIO, launching it as a menu does, starts the bin/tokbell of that very prefix.
TEST(DesktopEntryExec, LaunchesThePrefixsProgramWhateverItsPathHolds) {
  // No backslash: CMake installs such a prefix under the same path with slashes. No percent sign: see below.
  const std::string folder_names[] = {
      "plain",           "with space",    "dollar $HOME",   "double \"quote\"",
      "single 'quote'",  "back`tick`",    "semi;colon&amp", "tilde~ (round)",
      "star* and ?mark", "hash #and <>|", "tab\there",
  };
  TempDir root("tokbell-exec");
  for (const auto& name : folder_names) {
    SCOPED_TRACE(name);
    const fs::path prefix = root.path() / name;
    const fs::path program = prefix / "bin" / "tokbell";
    writeStandIn(program);

    const CommandResult written = writeEntry(prefix, root.path() / "staging");
    ASSERT_EQ(written.status, 0) << written.output << written.errors;
    const fs::path entry_path = prefix / "share/applications" / (kAppId + ".desktop");
    ASSERT_TRUE(fs::exists(entry_path));

    const CommandResult validate = runCommand({"desktop-file-validate", entry_path.string()});
    EXPECT_EQ(validate.status, 0) << validate.output << validate.errors;
    EXPECT_EQ(validate.output + validate.errors, "");
    // GIO forgives some broken escapes; a stricter launcher must read the same program.
    EXPECT_EQ(strictExecProgram(rawExec(entry_path)), program.string()) << rawExec(entry_path);

    g_autoptr(GDesktopAppInfo) entry = g_desktop_app_info_new_from_filename(entry_path.c_str());
    ASSERT_NE(entry, nullptr) << "GIO cannot read the entry:\n" << readFile(entry_path);
    const fs::path marker = root.path() / "launched";
    fs::remove(marker);
    g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "TB_LAUNCH_MARKER", marker.c_str());
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(entry), nullptr, context, &error))
        << (error ? error->message : "") << "\n"
        << readFile(entry_path);
    ASSERT_TRUE(waitUntil([&] { return !readFile(marker).empty(); })) << "nothing started:\n"
                                                                      << readFile(entry_path);
    EXPECT_EQ(readFile(marker), program.string()) << readFile(entry_path);
  }
}

// Checks that a percent sign in the prefix is doubled, as the format wants, so a launcher does not take it
// for a field code, and that the step warns: GIO looks for the program under the path still doubled and so
// cannot launch such an entry.
TEST(DesktopEntryExec, DoublesAPercentSignAndWarns) {
  TempDir root("tokbell-exec");
  const fs::path prefix = root.path() / "100% %U";
  const CommandResult written = writeEntry(prefix, root.path() / "staging");
  ASSERT_EQ(written.status, 0) << written.errors;
  EXPECT_NE(written.errors.find("percent sign"), std::string::npos) << written.errors;

  const fs::path entry_path = prefix / "share/applications" / (kAppId + ".desktop");
  const CommandResult validate = runCommand({"desktop-file-validate", entry_path.string()});
  EXPECT_EQ(validate.status, 0) << validate.output << validate.errors;
  EXPECT_EQ(validate.output + validate.errors, "");
  g_autoptr(GKeyFile) entry = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(entry, entry_path.c_str(), G_KEY_FILE_NONE, nullptr));
  g_autofree gchar* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(strictExecProgram(rawExec(entry_path)), (prefix / "bin" / "tokbell").string())
      << rawExec(entry_path);
}

// Checks that a prefix with a line break or another control character, which no desktop entry can hold, fails
// the install instead of writing a broken entry.
TEST(DesktopEntryExec, RefusesAPrefixWithAControlCharacter) {
  for (const std::string name :
       {"line\nbreak", "carriage\rreturn", "bell\a", "escape\x1b[0m", "delete\x7f"}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    TempDir root("tokbell-exec");
    const fs::path prefix = root.path() / name;
    const CommandResult written = writeEntry(prefix, root.path() / "staging");
    EXPECT_NE(written.status, 0);
    EXPECT_NE(written.errors.find("control character"), std::string::npos) << written.errors;
    EXPECT_FALSE(fs::exists(prefix / "share/applications" / (kAppId + ".desktop")));
  }
}

}  // namespace
}  // namespace tbtest
