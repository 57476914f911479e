// The installed copy's files: the bundle under lib/tokbell, the bin/ link, the desktop files and icons, run
// paths that stay inside the bundle, and the version record where the program reads it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

const fs::path kPrefix = TB_INSTALLED_PREFIX;
const fs::path kBundle = kPrefix / "lib" / "tokbell";
const fs::path kBuiltBundle = TB_BUNDLE_DIR;
const std::string kAppId = TB_APP_ID;

class InstalledLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kPrefix)) << kPrefix << " is missing: the install.copy test installs it";
  }
};

// Every regular file under `root`, by its path relative to `root`, with its content.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readFile(entry.path());
  return files;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The entries of one kind ("RUNPATH", "RPATH", "NEEDED") in the dynamic section, as readelf -d prints them:
// "... Library runpath: [a:b]" or "... Shared library: [name]".
std::vector<std::string> dynamicEntries(const fs::path& file, const std::string& kind) {
  const CommandResult readelf = runCommand({"readelf", "-d", "-W", file.string()});
  EXPECT_EQ(readelf.status, 0) << readelf.errors;
  std::vector<std::string> entries;
  std::istringstream lines(readelf.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(" + kind + ")") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream parts(line.substr(open + 1, close - open - 1));
    for (std::string part; std::getline(parts, part, kind == "NEEDED" ? '\n' : ':');) entries.push_back(part);
  }
  return entries;
}

// Checks that each file a desktop, a user or the program looks for is in its place, as the right kind of
// file.
TEST_F(InstalledLayout, PlacesEachFileWhereItIsLookedFor) {
  enum class Kind { executable, file, link };
  const struct {
    std::string path;
    Kind kind;
  } expected[] = {
      {"lib/tokbell/tokbell", Kind::executable},
      {"lib/tokbell/data/assets/version.json", Kind::file},
      {"bin/tokbell", Kind::link},
      {"share/applications/" + kAppId + ".desktop", Kind::file},
      {"share/metainfo/" + kAppId + ".metainfo.xml", Kind::file},
      {"share/icons/hicolor/scalable/apps/" + kAppId + ".svg", Kind::file},
      {"share/doc/tokbell/copyright", Kind::file},
      {"share/doc/tokbell/changelog.gz", Kind::file},
      {"share/man/man1/tokbell.1.gz", Kind::file},
  };
  for (const auto& item : expected) {
    SCOPED_TRACE(item.path);
    const fs::path path = kPrefix / item.path;
    const auto status = fs::symlink_status(path);
    switch (item.kind) {
      case Kind::executable:
        EXPECT_TRUE(fs::is_regular_file(status));
        EXPECT_NE(status.permissions() & fs::perms::owner_exec, fs::perms::none);
        break;
      case Kind::file:
        EXPECT_TRUE(fs::is_regular_file(status));
        EXPECT_GT(fs::is_regular_file(status) ? fs::file_size(path) : 0, 0u);
        break;
      case Kind::link:
        EXPECT_TRUE(fs::is_symlink(status));
        break;
    }
  }
}

// Checks that lib/ holds exactly the libraries of the built bundle (the engine, the native plugins, the
// application library), so the installed program loads the same ones.
TEST_F(InstalledLayout, InstallsTheBundlesLibraries) {
  const auto built = namesIn(kBuiltBundle / "lib");
  ASSERT_TRUE(built.count("libtokbell_core.so")) << "the built bundle lacks its application library";
  EXPECT_EQ(namesIn(kBundle / "lib"), built);
}

// Checks that data/ holds the same files with the same bytes as the built bundle's, version record included.
TEST_F(InstalledLayout, InstallsTheBundlesAssets) {
  const auto built = filesUnder(kBuiltBundle / "data");
  ASSERT_TRUE(built.count("assets/version.json")) << "the built bundle lacks its version record";
  const auto installed = filesUnder(kBundle / "data");
  std::set<std::string> built_names, installed_names;
  for (const auto& [name, content] : built) built_names.insert(name);
  for (const auto& [name, content] : installed) installed_names.insert(name);
  ASSERT_EQ(installed_names, built_names);
  for (const auto& [name, content] : built) EXPECT_TRUE(installed.at(name) == content) << name << " differs";
}

// Checks that bin/tokbell is a relative link to the bundle's executable, so the tree can move as a whole.
TEST_F(InstalledLayout, LinksBinToTheBundleRelatively) {
  const fs::path link = kPrefix / "bin" / "tokbell";
  ASSERT_TRUE(fs::is_symlink(link));
  const fs::path target = fs::read_symlink(link);
  EXPECT_TRUE(target.is_relative()) << target;
  EXPECT_EQ(fs::canonical(link), fs::canonical(kBundle / "tokbell"));
}

// Checks that no installed binary searches the build tree or any fixed folder for libraries: the executable's
// run path is exactly $ORIGIN/lib, every other entry is relative to $ORIGIN, and each of the bundle's own
// libraries a binary needs is in lib/.
TEST_F(InstalledLayout, KeepsEveryRunPathInsideTheBundle) {
  EXPECT_EQ(dynamicEntries(kBundle / "tokbell", "RUNPATH"), std::vector<std::string>{"$ORIGIN/lib"});
  EXPECT_TRUE(dynamicEntries(kBundle / "tokbell", "RPATH").empty());

  std::vector<fs::path> binaries{kBundle / "tokbell"};
  for (const auto& name : namesIn(kBundle / "lib")) binaries.push_back(kBundle / "lib" / name);
  for (const auto& binary : binaries) {
    SCOPED_TRACE(binary.string());
    for (const char* kind : {"RUNPATH", "RPATH"})
      for (const auto& entry : dynamicEntries(binary, kind))
        EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << entry;
    for (const auto& needed : dynamicEntries(binary, "NEEDED")) {
      if (needed.rfind("libtokbell_", 0) == 0) {
        EXPECT_TRUE(fs::exists(kBundle / "lib" / needed)) << needed;
      }
    }
  }
}

// Checks each rendered icon: a square PNG of its folder's size, transparent at the corner and drawn in the
// middle; and the scalable icon is the woodblock picture itself.
TEST_F(InstalledLayout, RendersTheWoodblockIconAtEachSize) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    SCOPED_TRACE(folder);
    const fs::path icon = kPrefix / "share/icons/hicolor" / folder / "apps" / (kAppId + ".png");
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file(icon.c_str(), &error);
    ASSERT_NE(image, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(image), size);
    EXPECT_EQ(gdk_pixbuf_get_height(image), size);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(image), 4);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << "the corner is not transparent";
    EXPECT_GT(alpha(size / 2, size / 2), 0) << "nothing is drawn in the middle";
  }
  EXPECT_EQ(readFile(kPrefix / "share/icons/hicolor/scalable/apps" / (kAppId + ".svg")),
            readFile(fs::path(TB_SOURCE_DIR) / "assets/svg/woodblock.svg"));
}

// Checks the version record where the program reads it (data/assets/version.json beside its executable, found
// from the link it was started through) and that it names the project's version.
TEST_F(InstalledLayout, KeepsTheVersionRecordWhereTheProgramReadsIt) {
  const fs::path executable = fs::canonical(kPrefix / "bin" / "tokbell");
  const fs::path record = executable.parent_path() / "data" / "assets" / "version.json";
  const auto document = nlohmann::json::parse(readFile(record), nullptr, false);
  ASSERT_TRUE(document.is_object()) << record << " is not a JSON object";
  EXPECT_EQ(document.value("version", ""), TB_PROJECT_VERSION);
}

}  // namespace
}  // namespace tbtest
