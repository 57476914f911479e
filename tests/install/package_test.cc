// The Debian package cpack builds: what it installs, what it depends on, and the program unpacked from it
// starting and counting a click.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/support/program_window.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const fs::path kOutputDir = TB_PACKAGE_OUTPUT_DIR;
const fs::path kBuiltBundle = TB_BUNDLE_DIR;
const std::string kAppId = TB_APP_ID;

// The one .deb the install.package test made, or "" when there is none.
fs::path packageFile() {
  if (!fs::is_directory(kOutputDir)) return {};
  for (const auto& entry : fs::directory_iterator(kOutputDir))
    if (entry.path().extension() == ".deb") return entry.path();
  return {};
}

// The package's entries by path ("usr/bin/tokbell"), each with its target when it is a link ("" otherwise).
std::map<std::string, std::string> packageEntries(const fs::path& package) {
  const CommandResult listing = runCommand({"dpkg-deb", "--contents", package.string()});
  EXPECT_EQ(listing.status, 0) << listing.errors;
  std::map<std::string, std::string> entries;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    // "-rw-r--r-- root/root 20 2026-01-01 00:00 ./usr/path[ -> target]": the path starts at the sixth field.
    std::istringstream fields(line);
    std::string skipped;
    for (int i = 0; i < 5; ++i) fields >> skipped;
    std::string rest;
    std::getline(fields >> std::ws, rest);
    std::string target;
    if (line[0] == 'l') {
      const auto arrow = rest.find(" -> ");
      if (arrow != std::string::npos) {
        target = rest.substr(arrow + 4);
        rest = rest.substr(0, arrow);
      }
    }
    if (rest.rfind("./", 0) == 0) rest = rest.substr(2);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (!rest.empty()) entries[rest] = target;
  }
  return entries;
}

std::string controlField(const fs::path& package, const std::string& field) {
  const CommandResult read = runCommand({"dpkg-deb", "--field", package.string(), field});
  EXPECT_EQ(read.status, 0) << read.errors;
  std::string value = read.output;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// Depends as its groups of alternatives, each alternative reduced to its package name.
std::vector<std::set<std::string>> dependencyGroups(const std::string& depends) {
  std::vector<std::set<std::string>> groups;
  std::istringstream items(depends);
  for (std::string item; std::getline(items, item, ',');) {
    std::set<std::string> alternatives;
    std::istringstream choices(item);
    for (std::string choice; std::getline(choices, choice, '|');) {
      std::istringstream words(choice);
      std::string name;
      words >> name;
      if (!name.empty()) alternatives.insert(name);
    }
    if (!alternatives.empty()) groups.push_back(alternatives);
  }
  return groups;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = packageFile();
    ASSERT_FALSE(package_.empty()) << "no .deb in " << kOutputDir << ": the install.package test builds it";
  }
  fs::path package_;
};

// Checks that the package holds the bundle (the executable, every library and asset of the built bundle), the
// relative bin/ link, the desktop entry, the metainfo, the icons, the manual page, the changelog and the
// copyright, all under /usr and with no link that points outside the package.
TEST_F(Package, ListsTheBundleTheEntryTheMetainfoAndTheIcons) {
  const auto entries = packageEntries(package_);
  std::vector<std::string> expected = {
      "usr/lib/tokbell/tokbell",
      "usr/share/applications/" + kAppId + ".desktop",
      "usr/share/metainfo/" + kAppId + ".metainfo.xml",
      "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
      "usr/share/man/man1/tokbell.1.gz",
      "usr/share/doc/tokbell/changelog.gz",
      "usr/share/doc/tokbell/copyright",
  };
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
    expected.push_back("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                       "/apps/" + kAppId + ".png");
  for (const auto& library : fs::directory_iterator(kBuiltBundle / "lib"))
    expected.push_back("usr/lib/tokbell/lib/" + library.path().filename().string());
  for (const auto& asset : fs::recursive_directory_iterator(kBuiltBundle / "data"))
    if (asset.is_regular_file())
      expected.push_back("usr/lib/tokbell/data/" +
                         fs::relative(asset.path(), kBuiltBundle / "data").string());
  for (const auto& path : expected) EXPECT_TRUE(entries.count(path)) << path << " is not in the package";

  ASSERT_TRUE(entries.count("usr/bin/tokbell"));
  EXPECT_EQ(entries.at("usr/bin/tokbell"), "../lib/tokbell/tokbell");
  for (const auto& [path, target] : entries) {
    EXPECT_EQ(path.rfind("usr", 0), 0u) << path << " lies outside /usr";
    EXPECT_FALSE(!target.empty() && target[0] == '/')
        << path << " links to " << target << " outside the package";
  }
}

// Checks the control fields: the package's name and version, this machine's architecture, and Depends with
// the libraries the binaries link (computed) plus the packages the program only loads at run time.
TEST_F(Package, NamesItselfAndWhatItNeedsAtRunTime) {
  EXPECT_EQ(controlField(package_, "Package"), "tokbell");
  EXPECT_EQ(controlField(package_, "Version"), TB_PROJECT_VERSION);
  EXPECT_EQ(controlField(package_, "Section"), "x11");
  EXPECT_NE(controlField(package_, "Maintainer"), "");
  EXPECT_NE(controlField(package_, "Description"), "");
  const CommandResult architecture = runCommand({"dpkg", "--print-architecture"});
  ASSERT_EQ(architecture.status, 0);
  EXPECT_EQ(controlField(package_, "Architecture") + "\n", architecture.output);

  const std::string depends = controlField(package_, "Depends");
  const auto groups = dependencyGroups(depends);
  const auto hasGroup = [&](const std::set<std::string>& wanted) {
    for (const auto& group : groups)
      if (group == wanted) return true;
    return false;
  };
  // Loaded at run time: the converters, the MP3 parser and decoder, an output sink, the CJK font, libcurl,
  // librsvg for a replaced picture, GDK's SVG image loader.
  for (const std::set<std::string>& loaded :
       std::vector<std::set<std::string>>{{"gstreamer1.0-plugins-base"},
                                          {"gstreamer1.0-plugins-good"},
                                          {"gstreamer1.0-pulseaudio", "gstreamer1.0-alsa"},
                                          {"fonts-noto-cjk"},
                                          {"libcurl4"},
                                          {"librsvg2-2"},
                                          {"librsvg2-common"}})
    EXPECT_TRUE(hasGroup(loaded)) << ::testing::PrintToString(loaded) << " missing from: " << depends;
  // Linked: found by dpkg-shlibdeps from the executable, the engine, the plugins and the application library.
  for (const std::string linked : {"libgtk-3-0", "libgstreamer1.0-0", "libc6"})
    EXPECT_TRUE(hasGroup({linked})) << linked << " missing from: " << depends;
}

// Checks that every dependency names a package this machine has installed (one of each group of
// alternatives), so a misspelt name cannot slip into the package.
TEST_F(Package, DependsOnlyOnRealPackages) {
  for (const auto& group : dependencyGroups(controlField(package_, "Depends"))) {
    bool installed = false;
    for (const auto& name : group) {
      const CommandResult query = runCommand({"dpkg-query", "-W", "-f=${db:Status-Status}", name});
      installed = installed || (query.status == 0 && query.output.find("installed") != std::string::npos);
    }
    EXPECT_TRUE(installed) << ::testing::PrintToString(group) << " is not an installed package here";
  }
}

// Checks that lintian, Debian's package checker, finds neither an error nor a warning (its informational and
// pedantic remarks aside).
TEST_F(Package, LintianFindsNoErrorOrWarning) {
  if (runCommand({"sh", "-c", "command -v lintian"}).status != 0)
    GTEST_SKIP() << "lintian is not installed (scripts/bootstrap.sh test installs it)";
  const CommandResult lintian = runCommand({"lintian", "--fail-on", "error,warning", package_.string()});
  EXPECT_EQ(lintian.status, 0) << lintian.output << lintian.errors;
  for (const std::string& line : splitLines(lintian.output))
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
}

class UnpackedPackage : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    const fs::path package = packageFile();
    ASSERT_FALSE(package.empty()) << "no .deb in " << kOutputDir << ": the install.package test builds it";
    const CommandResult unpacked =
        runCommand({"dpkg-deb", "--extract", package.string(), root_.path().string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.errors;
  }
  TempDir root_{"tokbell-unpacked"};
};

// Checks that the package's desktop entry launches the system's /usr/bin/tokbell, not the folder the package
// was staged in.
TEST_F(UnpackedPackage, EntryLaunchesUsrBinTokbell) {
  g_autoptr(GKeyFile) entry = g_key_file_new();
  const fs::path path = root_.path() / "usr/share/applications" / (kAppId + ".desktop");
  ASSERT_TRUE(g_key_file_load_from_file(entry, path.c_str(), G_KEY_FILE_NONE, nullptr)) << path;
  g_autofree gchar* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
  EXPECT_STREQ(exec, "/usr/bin/tokbell");
}

// Checks that the program unpacked from the package, started through its usr/bin/tokbell link, opens its
// window and counts a click.
TEST_F(UnpackedPackage, StartsAndCountsAClick) {
  auto program =
      start(root_.path() / "usr/bin/tokbell", desktopEnvironment(root_.path() / "usr/share"), "unpacked");
  const auto window = waitForHomeScreen(*program);
  ASSERT_TRUE(window);
  clickWoodblock(*window);
  EXPECT_TRUE(waitUntil([&] { return program->printedLine(kBounceEnd); })) << program->standardOutput();
  EXPECT_TRUE(waitUntil([&] { return storedCredit() == 1; })) << "stored: " << storedCredit().value_or(-1);
  closeAndExpectCleanExit(*program, *window);
}

}  // namespace
}  // namespace tbtest
