// The installed manual page, as man shows it in an 80-column terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/support/command.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const fs::path kPage = fs::path(TB_INSTALLED_PREFIX) / "share/man/man1/tokbell.1.gz";

// Checks that man formats the page without a warning, within 80 columns, with the sections a user looks for
// and the preferences file where the store keeps it.
TEST(ManualPage, ReadsWellInAnEightyColumnTerminal) {
  ASSERT_TRUE(fs::exists(kPage)) << kPage << " is missing: the install.copy test installs it";
  const CommandResult man = runCommand({"man", "--warnings", "-E", "UTF-8", "-l", kPage.string()},
                                       Environment().set("MANWIDTH", "80").set("MAN_KEEP_FORMATTING", ""));
  ASSERT_EQ(man.status, 0) << man.errors;
  EXPECT_EQ(man.errors, "");
  for (const std::string& line : splitLines(man.output)) EXPECT_LE(line.size(), 80u) << line;
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS"})
    EXPECT_NE(man.output.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  EXPECT_NE(man.output.find("tokbell - tap a virtual temple woodblock"), std::string::npos) << man.output;
  const std::string file = std::string("$XDG_DATA_HOME/") + TB_APP_ID + "/" + tokbell::kPreferencesFileName;
  EXPECT_NE(man.output.find(file), std::string::npos) << file << " is not named:\n" << man.output;
}

}  // namespace
}  // namespace tbtest
