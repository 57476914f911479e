// The data home from XDG_DATA_HOME and HOME.
#include "plugins/path_provider/library/data_home.h"

#include <gtest/gtest.h>

#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

using DataHomeFromEnvironment = testing::DataHomeFixture;

// XDG_DATA_HOME is used as it stands when it has text; empty counts as unset, and then
// .local/share is appended to HOME.
TEST_F(DataHomeFromEnvironment, FollowsXdgDataHomeThenHome) {
  const struct {
    const char* xdg_data_home;  // nullptr: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/data", "/home/u", "/srv/data"},
      {"relative/data", "/home/u", "relative/data"},  // unchanged, so relative to the current directory
      {"", "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u/", "/home/u/.local/share"},
  };
  for (const auto& c : cases) {
    // Both variables are set for every case, so nothing carries over from the case before or from
    // the environment of the test run.
    setEnv("XDG_DATA_HOME", c.xdg_data_home);
    setEnv("HOME", c.home);
    const tk::Result<std::filesystem::path> home = tokbell::dataHome();  // the fixture has its own dataHome()
    ASSERT_TRUE(home.ok()) << home.error().message;
    // Normalising works on the text alone, so these folders need not exist. It also keeps a
    // doubled slash from mattering when HOME ends in one, as in /home/u/.
    EXPECT_EQ(home.value().lexically_normal(), std::filesystem::path(c.expected))
        << "XDG_DATA_HOME=" << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " HOME=" << c.home;
  }
}

// An empty HOME is treated like a missing one, so all four combinations must give the same error,
// compared word for word.
TEST_F(DataHomeFromEnvironment, WithoutEitherVariableFailsWithTheHomeMessage) {
  const struct {
    const char* xdg_data_home;
    const char* home;
  } cases[] = {{nullptr, nullptr}, {"", nullptr}, {nullptr, ""}, {"", ""}};
  for (const auto& c : cases) {
    setEnv("XDG_DATA_HOME", c.xdg_data_home);
    setEnv("HOME", c.home);
    const tk::Result<std::filesystem::path> home = tokbell::dataHome();  // the fixture has its own dataHome()
    ASSERT_FALSE(home.ok());
    EXPECT_EQ(home.error().message,
              "The \"HOME\" environment variable is not set. This package (and POSIX) requires that HOME be "
              "set.");
  }
}

}  // namespace
}  // namespace tokbell
