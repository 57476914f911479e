// The application data directory: named after the GIO application id or the executable, with its sibling.
#include "plugins/path_provider/library/path_provider.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;

// The tests expect this id, dots included, to be the folder's name as it stands.
constexpr char kShellApplicationId[] = "com.quorrel.tokbell";

// The shell's application object, made the process's default for as long as it lives.
class DefaultApplication {
 public:
  // The object is only created and made the default, never run. The reference that
  // g_application_new returns is held until the destructor.
  explicit DefaultApplication(const char* id)
      : application_(g_application_new(id, G_APPLICATION_NON_UNIQUE)) {
    g_application_set_default(application_);
  }
  // A copy would drop the same reference a second time in its destructor.
  DefaultApplication(const DefaultApplication&) = delete;
  DefaultApplication& operator=(const DefaultApplication&) = delete;
  ~DefaultApplication() {
    // GIO keeps the default as a borrowed pointer, so it is cleared before the reference that
    // keeps the object alive is dropped.
    g_application_set_default(nullptr);
    g_object_unref(application_);
  }

 private:
  GApplication* application_;
};

class PathProviderTest : public testing::DataHomeFixture {
 protected:
  // Waits for the asynchronous lookup and hands back its result, error included, so that each test
  // decides whether a failure is expected.
  tk::Result<fs::path> directoryOf(PathProvider& provider) {
    return await(provider.applicationDataDirectory());
  }
  // A provider that believes the executable is <root>/opt/tokbell, reached through a link.
  std::shared_ptr<PathProvider> providerOfTokbell() {
    // The folder comes first because an output stream does not create missing parents. The file's
    // content does not matter, as nothing here runs it. The link is named differently from its
    // target, so an answer ending in "tokbell" shows that the link was followed. A second call in
    // one test would throw, because the link would already exist.
    fs::create_directories(root() / "opt");
    std::ofstream(root() / "opt" / "tokbell") << "#!";
    fs::create_symlink(root() / "opt" / "tokbell", root() / "exe-link");
    // Only the link is replaced. The GIO library names keep their defaults, so a
    // DefaultApplication still supplies its id to this provider.
    return std::make_shared<PathProvider>(PathProvider::Sources{.executable_link = root() / "exe-link"});
  }
};

TEST_F(PathProviderTest, WithoutAnApplicationTheDirectoryIsNamedAfterTheExecutableAndCreated) {
  auto provider = std::make_shared<PathProvider>();
  const tk::Result<fs::path> directory = directoryOf(*provider);
  ASSERT_TRUE(directory.ok()) << directory.error().message;
  EXPECT_EQ(directory.value(), dataHome() / TEST_EXECUTABLE_NAME);
  EXPECT_TRUE(fs::is_directory(directory.value()));
}

TEST_F(PathProviderTest, TheDefaultApplicationsIdNamesTheDirectory) {
  // Must be alive during the lookup, since the provider asks for the process's default application
  // at that point.
  DefaultApplication application(kShellApplicationId);
  auto provider = std::make_shared<PathProvider>();
  const tk::Result<fs::path> directory = directoryOf(*provider);
  ASSERT_TRUE(directory.ok()) << directory.error().message;
  EXPECT_EQ(directory.value(), dataHome() / kShellApplicationId);
  EXPECT_TRUE(fs::is_directory(directory.value()));
  EXPECT_FALSE(fs::exists(dataHome() / TEST_EXECUTABLE_NAME));
}

// Checks which GIO library names lead to the id: the run-time name stands in for a missing development one.
TEST_F(PathProviderTest, GioIsOpenedByFileNameWithTheRunTimeNameAsFallback) {
  // In the second row the first name cannot be opened, so the id is found through the second. In
  // the third neither opens, so the id stays unknown although an application exists, and the
  // executable's name is used.
  const struct {
    std::vector<std::string> gio_library_names;
    std::string expected_folder;
  } cases[] = {
      {{"libgio-2.0.so", "libgio-2.0.so.0"}, kShellApplicationId},
      {{"libgio-not-here.so", "libgio-2.0.so.0"}, kShellApplicationId},
      {{"libgio-not-here.so", "libgio-neither.so.0"}, TEST_EXECUTABLE_NAME},
  };
  DefaultApplication application(kShellApplicationId);
  for (const auto& c : cases) {
    // Folders left by an earlier row would affect the choice: an existing folder named after the
    // executable wins over an id folder that is not there yet.
    fs::remove_all(dataHome());
    // Each row needs its own provider, because one that has found the id keeps it and would not
    // depend on the library names any more.
    auto provider =
        std::make_shared<PathProvider>(PathProvider::Sources{.gio_library_names = c.gio_library_names});
    const tk::Result<fs::path> directory = directoryOf(*provider);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    EXPECT_EQ(directory.value(), dataHome() / c.expected_folder) << "opening " << c.gio_library_names[0];
  }
}

TEST_F(PathProviderTest, AsksForTheIdAgainUntilOneIsFound) {
  auto provider = std::make_shared<PathProvider>();
  // This lookup runs before any application exists, so it falls back to the executable's name.
  // That miss must not be remembered.
  ASSERT_EQ(directoryOf(*provider).value(), dataHome() / TEST_EXECUTABLE_NAME);
  // Otherwise the sibling rule would pick the folder just made.
  fs::remove_all(dataHome() / TEST_EXECUTABLE_NAME);
  DefaultApplication application(kShellApplicationId);
  EXPECT_EQ(directoryOf(*provider).value(), dataHome() / kShellApplicationId);
}

TEST_F(PathProviderTest, KeepsTheIdOnceFound) {
  auto provider = std::make_shared<PathProvider>();
  {
    // The inner scope ends the application before the second lookup, so by then GIO has no id to
    // give.
    DefaultApplication application(kShellApplicationId);
    ASSERT_EQ(directoryOf(*provider).value(), dataHome() / kShellApplicationId);
  }
  // With the id's folder gone as well, the second answer can come only from the id the provider
  // remembers, not from what is on disk.
  fs::remove_all(dataHome());
  EXPECT_EQ(directoryOf(*provider).value(), dataHome() / kShellApplicationId);
}

// Checks the choice between the folder named after the id and its sibling named after the executable.
TEST_F(PathProviderTest, AnExistingSiblingNamedAfterTheExecutableIsUsedInsteadOfCreatingTheIdFolder) {
  // The sibling wins only when it is there and the id folder is not. In the second row "tokbell"
  // is chosen and the id folder stays absent; in the third both exist and the id folder is chosen.
  const struct {
    bool id_folder_exists;
    bool sibling_exists;
    const char* chosen;
    bool id_folder_after;
  } cases[] = {
      {false, false, kShellApplicationId, true},
      {false, true, "tokbell", false},
      {true, true, kShellApplicationId, true},
      {true, false, kShellApplicationId, true},
  };
  DefaultApplication application(kShellApplicationId);
  // One provider serves all rows, so the differing answers also show that the choice is made from
  // the disk at each lookup and not remembered like the id.
  auto provider = providerOfTokbell();
  for (const auto& c : cases) {
    fs::remove_all(dataHome());
    if (c.id_folder_exists) fs::create_directories(dataHome() / kShellApplicationId);
    if (c.sibling_exists) fs::create_directories(dataHome() / "tokbell");
    const tk::Result<fs::path> directory = directoryOf(*provider);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    const std::string situation = std::string("id folder ") + (c.id_folder_exists ? "present" : "absent") +
                                  ", sibling " + (c.sibling_exists ? "present" : "absent");
    EXPECT_EQ(directory.value(), dataHome() / c.chosen) << situation;
    EXPECT_EQ(fs::is_directory(dataHome() / kShellApplicationId), c.id_folder_after) << situation;
    // The sibling is neither created nor removed by the lookup, whichever folder is chosen.
    EXPECT_EQ(fs::exists(dataHome() / "tokbell"), c.sibling_exists) << situation;
  }
}

TEST_F(PathProviderTest, WithoutAnIdTheExecutablesNameIsTheFolder) {
  auto provider = providerOfTokbell();
  EXPECT_EQ(directoryOf(*provider).value(), dataHome() / "tokbell");
}

TEST_F(PathProviderTest, ARelativeDataHomeIsTakenFromTheCurrentDirectory) {
  changeDirectory(root());
  setEnv("XDG_DATA_HOME", "relative/share");
  auto provider = std::make_shared<PathProvider>();
  const tk::Result<fs::path> directory = directoryOf(*provider);
  ASSERT_TRUE(directory.ok()) << directory.error().message;
  // The path comes back relative, just as the variable gave it, so it is valid only while the
  // current directory stays the same. The next check looks for the folder under root() instead.
  EXPECT_EQ(directory.value(), fs::path("relative/share") / TEST_EXECUTABLE_NAME);
  EXPECT_TRUE(fs::is_directory(root() / "relative" / "share" / TEST_EXECUTABLE_NAME));
}

TEST_F(PathProviderTest, ADataHomeThatCannotHoldFoldersFailsAndIsTriedAgain) {
  // A regular file in this place makes creating any folder below it fail, even for root, whom file
  // modes would not stop.
  std::ofstream(dataHome()) << "a file where the data home should be";
  auto provider = std::make_shared<PathProvider>();
  const tk::Result<fs::path> blocked = directoryOf(*provider);
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error().message.find("cannot create the directory"), std::string::npos)
      << blocked.error().message;

  // The same provider is asked again once the obstacle is gone, so a remembered failure would show
  // here.
  fs::remove(dataHome());
  const tk::Result<fs::path> directory = directoryOf(*provider);
  ASSERT_TRUE(directory.ok()) << directory.error().message;
  EXPECT_TRUE(fs::is_directory(directory.value()));
}

TEST_F(PathProviderTest, AnUnresolvableExecutableFailsTheLookupWhenItsNameIsNeeded) {
  // No application is set, so there is no id and the lookup depends on the executable's name,
  // which a missing link cannot give.
  auto provider = std::make_shared<PathProvider>(PathProvider::Sources{.executable_link = root() / "no-exe"});
  EXPECT_FALSE(directoryOf(*provider).ok());
}

TEST_F(PathProviderTest, InstallsOneProviderForTheProcess) {
  // Clears whatever was installed earlier in this process, so that the first registration starts
  // from nothing.
  PathProvider::installForTesting(nullptr);
  EXPECT_EQ(PathProvider::installed(), nullptr);
  PathProvider::registerWith();
  // Holding the first provider keeps it alive, so a replacement could not turn up at the same
  // address and pass the comparison below.
  const std::shared_ptr<PathProvider> first = PathProvider::installed();
  ASSERT_NE(first, nullptr);
  PathProvider::registerWith();
  EXPECT_EQ(PathProvider::installed(), first) << "a second registration must keep what the first found";
}

}  // namespace
}  // namespace tokbell
