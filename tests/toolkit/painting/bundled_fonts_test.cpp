// The program's own texts are set in the bundle's cut of the CJK font, on a font configuration that knows
// nothing else; any other text, and every text when the bundled faces cannot all be read, in the system's
// fonts. Either way each character is drawn, and a text looks the same on both.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/as_nobody.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"
#include "toolkit/painting/text.h"
#include "toolkit/testing/headless_host.h"

namespace {

namespace fs = std::filesystem;
using tk::testing::HeadlessHost;

const fs::path kBundleData = TOKBELL_BUNDLE_DATA_DIR;
const fs::path kBundledFonts = kBundleData / "fonts";
const std::string kProgramText = "当前功德: 7";

bool isIn(const std::string& file, const fs::path& folder) {
  return file.starts_with(folder.string() + "/");
}

// What text_probe saw in a process of its own.
struct Probe {
  std::string output;  // its report, then fontconfig's debugging lines
  int unknown = -1;
  long ink = 0;
  std::set<std::string> runs;    // the font file of each run
  std::set<std::string> mapped;  // font files mapped into the process
  bool read_system_config = false;
};

// Root reads files whatever their mode: a probe that must meet an unreadable file runs as nobody.
Probe probe(const fs::path& data, int weight, const std::string& text, bool as_user = false) {
  const std::vector<std::string> argv = {TEXT_PROBE, data.string(), std::to_string(weight), text};
  const std::unique_ptr<tbtest::AsNobody> as_nobody =
      as_user ? std::make_unique<tbtest::AsNobody>(argv) : nullptr;
  // fontconfig names each configuration file it reads on standard output, the probe reports on stderr.
  const tbtest::CommandResult run =
      tbtest::runCommand(as_nobody ? as_nobody->argv() : argv, tbtest::Environment().set("FC_DEBUG", "1024"));
  Probe seen;
  seen.output = run.errors + run.output;
  seen.read_system_config = run.output.find("Loading config file") != std::string::npos;
  EXPECT_EQ(run.status, 0) << seen.output;
  std::istringstream lines(seen.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("unknown ")) seen.unknown = std::stoi(line.substr(8));
    if (line.starts_with("ink ")) seen.ink = std::stol(line.substr(4));
    if (line.starts_with("run ")) seen.runs.insert(line.substr(4));
    if (line.starts_with("mapped ")) seen.mapped.insert(line.substr(7));
  }
  return seen;
}

// The face the bundle sets `weight` in.
std::string bundledFaceFor(int weight) {
  const Probe bundled = probe(kBundleData, weight, kProgramText);
  EXPECT_EQ(bundled.runs.size(), 1u) << bundled.output;
  return bundled.runs.empty() ? "" : fs::path(*bundled.runs.begin()).filename().string();
}

// Checks that a text of the program's own characters is set in the bundled faces, bold in a face of its own,
// with no system configuration file read and no other font file mapped.
TEST(BundledFonts, ProgramTextNeverTouchesTheSystemsFonts) {
  std::set<std::string> faces_used;
  for (int weight : {400, 500, 700}) {
    SCOPED_TRACE(weight);
    const Probe seen = probe(kBundleData, weight, kProgramText);
    EXPECT_FALSE(seen.read_system_config) << seen.output;
    EXPECT_EQ(seen.unknown, 0);
    EXPECT_GT(seen.ink, 200);
    ASSERT_FALSE(seen.runs.empty()) << seen.output;
    for (const auto& file : seen.runs) EXPECT_TRUE(isIn(file, kBundledFonts)) << file;
    EXPECT_FALSE(seen.mapped.empty()) << seen.output;
    for (const auto& file : seen.mapped) EXPECT_TRUE(isIn(file, kBundledFonts)) << file;
    faces_used.insert(seen.runs.begin(), seen.runs.end());
  }
  EXPECT_GE(faces_used.size(), 2u) << "bold is set in the regular face";
}

// Checks that a text with a character the bundled faces lack is set in the system's fonts, which draw it.
TEST(BundledFonts, TextWithAnotherCharacterIsSetInTheSystemsFonts) {
  const Probe seen = probe(kBundleData, 400, "当前功德: 龍");
  EXPECT_TRUE(seen.read_system_config) << seen.output;
  EXPECT_EQ(seen.unknown, 0) << "a character was drawn as a box";
  EXPECT_GT(seen.ink, 200);
  ASSERT_FALSE(seen.runs.empty()) << seen.output;
  for (const auto& file : seen.runs) EXPECT_FALSE(isIn(file, kBundledFonts)) << file;
}

// Checks that without the whole set of bundled faces (one missing, not a font, or unreadable to the user)
// every text is set in the system's fonts and drawn in full: a bold text is never set in the regular face
// that is left.
TEST(BundledFonts, IncompleteBundleFallsBackToTheSystemsFonts) {
  const std::string bold = bundledFaceFor(700);
  ASSERT_FALSE(bold.empty());
  struct Case {
    const char* what;
    bool keep_bold;
    std::string bold_content;  // written over the bold face when not empty
    bool bold_unreadable = false;
  };
  const Case cases[] = {
      {"no font folder", false, ""},
      {"bold face missing", false, ""},
      {"bold face not a font", true, "not a font\n"},
      {"bold face unreadable", true, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tbtest::TempDir data;
    if (c.what != std::string("no font folder")) {
      fs::create_directory(data / "fonts");
      for (const auto& entry : fs::directory_iterator(kBundledFonts)) {
        if (entry.path().filename() == bold && !c.keep_bold) continue;
        fs::copy_file(entry.path(), data / "fonts" / entry.path().filename());
      }
      if (!c.bold_content.empty()) {
        std::ofstream(data / "fonts" / bold, std::ios::trunc) << c.bold_content;
      }
    }
    if (c.bold_unreadable) {
      // Everything else stays readable to the user the probe runs as.
      fs::permissions(data.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(data / "fonts", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      for (const auto& entry : fs::directory_iterator(data / "fonts"))
        fs::permissions(entry.path(), entry.path().filename() == bold
                                          ? fs::perms::none
                                          : fs::perms::owner_read | fs::perms::others_read);
    }
    const Probe seen = probe(data.path(), 700, kProgramText, c.bold_unreadable);
    EXPECT_EQ(seen.unknown, 0);
    EXPECT_GT(seen.ink, 200);
    ASSERT_FALSE(seen.runs.empty()) << seen.output;
    for (const auto& file : seen.runs) EXPECT_FALSE(isIn(file, data.path())) << file;
  }
}

bool onSystemFonts(PangoLayout* layout) {
  return pango_context_get_font_map(pango_layout_get_context(layout)) == pango_cairo_font_map_get_default();
}

// Checks which texts the bundled faces take: those whose every character they have (a line break needs
// none), and no text with another character or that is not UTF-8.
TEST(BundledFonts, TakesTheTextsWhoseEveryCharacterTheyHave) {
  HeadlessHost host({.asset_dir = kBundleData, .capture_output = false});
  const struct {
    std::string text;
    bool bundled;
  } cases[] = {
      {kProgramText, true},    {"Tokbell 1.0.0 (build 42)", true},
      {"当前功德:\n7", true},  {"当前功德: 龍", false},
      {"1.0 \xce\xb2", false},  // a Greek beta
      {"1.0\xff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(!onSystemFonts(tk::shapedText(c.text, tk::TextStyle{.size = 14.0, .weight = 400})), c.bundled);
  }
}

struct Drawn {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  bool system = false;
  bool operator==(const Drawn& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
};

Drawn draw(const std::string& text, int weight, double scale) {
  PangoLayout* layout = tk::shapedText(text, tk::TextStyle{.size = 20.0, .weight = weight});
  Drawn drawn;
  drawn.system = onSystemFonts(layout);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  drawn.width = logical.width;
  drawn.height = logical.height;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(320 * scale),
                                                        static_cast<int>(40 * scale));
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, 2.5, 1.25);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  drawn.pixels.assign(
      data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
  cairo_surface_destroy(surface);
  return drawn;
}

// Checks that the bundled faces measure and paint a text exactly as the system's font does, in each weight
// and at device scales 1 and 2.
TEST(BundledFonts, LookTheSameAsTheSystemsFont) {
  tbtest::TempDir without_fonts;
  for (const std::string text : {"当前功德: 12345", "Tokbell 1.0.0"}) {
    for (int weight : {400, 500, 700}) {
      for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(text + " " + std::to_string(weight) + " x" + std::to_string(scale));
        Drawn bundled, system;
        {
          HeadlessHost host({.asset_dir = kBundleData, .capture_output = false});
          bundled = draw(text, weight, scale);
        }
        {
          HeadlessHost host({.asset_dir = without_fonts.path(), .capture_output = false});
          system = draw(text, weight, scale);
        }
        ASSERT_FALSE(bundled.system);
        ASSERT_TRUE(system.system);
        EXPECT_NE(std::count_if(bundled.pixels.begin(), bundled.pixels.end(), [](auto b) { return b; }), 0);
        EXPECT_TRUE(bundled == system);
      }
    }
  }
}

}  // namespace
