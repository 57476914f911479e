// The executable's name: links followed to the real file, extension dropped.
#include "plugins/path_provider/library/executable_name.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

// Only the part from the last dot goes, so tokbell.tar.gz keeps .tar. A last dot at index 0 is
// kept, as in .hidden. The name ".." has its last dot at index 1 and becomes ".", where
// std::filesystem::path::stem would leave it whole.
TEST(ExecutableName, DropsTheExtensionUnlessTheDotStartsTheName) {
  const struct {
    const char* file_name;
    const char* expected;
  } cases[] = {
      {"tokbell", "tokbell"},
      {"tokbell.bin", "tokbell"},
      {"tokbell.tar.gz", "tokbell.tar"},
      {".hidden", ".hidden"},
      {".hidden.conf", ".hidden"},
      {"trailing.", "trailing"},
      {"..", "."},
      {"", ""},
      {"a.b", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutExtension(c.file_name), c.expected) << "for " << c.file_name;
}

// TEST_EXECUTABLE_NAME is a macro that has to match the running program's file name without its
// extension.
TEST(ExecutableName, OfThisProcessIsTheTestProgramsName) {
  const tk::Result<std::string> name = executableName();
  ASSERT_TRUE(name.ok()) << name.error().message;
  EXPECT_EQ(name.value(), TEST_EXECUTABLE_NAME);
}

using ExecutableNameFiles = testing::DataHomeFixture;

// Checks that every link of a chain is followed, so the name is the real file's, not a link's.
TEST_F(ExecutableNameFiles, FollowsEveryLinkToTheRealFile) {
  fs::create_directories(root() / "opt" / "bin");
  const fs::path real = root() / "opt" / "bin" / "tokbell.real";
  std::ofstream(real) << "#!";
  fs::create_symlink(real, root() / "middle");
  // This target is relative, so it must be resolved against the link's own folder, not the current
  // directory. The chain runs launcher, middle, tokbell.real, and dropping .real gives tokbell.
  fs::create_symlink("middle", root() / "launcher");
  const tk::Result<std::string> name = executableName(root() / "launcher");
  ASSERT_TRUE(name.ok()) << name.error().message;
  EXPECT_EQ(name.value(), "tokbell");
}

// A symbolic link can be created without its target. The error must contain the path that was
// asked for, launcher.
TEST_F(ExecutableNameFiles, ADanglingLinkIsAnErrorNamingIt) {
  fs::create_symlink(root() / "gone", root() / "launcher");
  const tk::Result<std::string> name = executableName(root() / "launcher");
  ASSERT_FALSE(name.ok());
  EXPECT_NE(name.error().message.find((root() / "launcher").string()), std::string::npos)
      << name.error().message;
}

}  // namespace
}  // namespace tokbell
