// One text shaped and painted as the toolkit does, in a process of its own, so nothing before it has touched
// fontconfig: tells on standard error (standard output is fontconfig's, for its debugging lines) how many of
// its characters found no glyph, how many pixels it inked, the font file of each of its runs and every font
// file mapped into the process.
//   text_probe <folder holding the bundle's data> <weight> <text>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "toolkit/painting/text.h"
#include "toolkit/testing/headless_host.h"

namespace {

std::set<std::string> runFiles(PangoLayout* layout) {
  std::set<std::string> files;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font)), FC_FILE, 0,
                           &file) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(file));
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return files;
}

long inkedPixels(PangoLayout* layout) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 80);
  cairo_t* cr = cairo_create(surface);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  long inked = 0;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int i = 0; i < cairo_image_surface_get_stride(surface) * 80; i += 4) inked += data[i + 3] != 0;
  cairo_surface_destroy(surface);
  return inked;
}

// Font files in /proc/self/maps: what the process pays pages for.
std::set<std::string> mappedFonts() {
  std::set<std::string> fonts;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(path);
    for (const char* suffix : {".otf", ".ttc", ".ttf", ".otc"})
      if (file.ends_with(suffix)) fonts.insert(file);
  }
  return fonts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: text_probe <bundle data folder> <weight> <text>\n";
    return 2;
  }
  tk::testing::HeadlessHost host({.asset_dir = argv[1], .capture_output = false});
  PangoLayout* layout = tk::shapedText(argv[3], tk::TextStyle{.size = 20.0, .weight = std::stoi(argv[2])});
  std::cerr << "unknown " << pango_layout_get_unknown_glyphs_count(layout) << "\n";
  std::cerr << "ink " << inkedPixels(layout) << "\n";
  for (const auto& file : runFiles(layout)) std::cerr << "run " << file << "\n";
  for (const auto& file : mappedFonts()) std::cerr << "mapped " << file << "\n";
  return 0;
}
