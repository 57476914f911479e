// The program's own texts never wait for the system's font configuration: the bundle ships the default font
// cut to their characters, and a fontconfig configuration that knows those files alone sets them. Reading the
// system's configuration and mapping the whole font cost more of a start than the rest of the text work.
#include "toolkit/painting/font_maps.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <filesystem>
#include <map>
#include <string>

#include "toolkit/host/host.h"

namespace tk {

namespace {

// The faces the build cut, taken all together or not at all: without one, its weight would be set in another.
constexpr const char* kBundledFaces[] = {TOKBELL_BUNDLED_FONTS};

cairo_font_options_t* fontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  return options;
}

PangoContext* contextOn(PangoFontMap* map) {
  PangoContext* context = pango_font_map_create_context(map);
  pango_cairo_context_set_font_options(context, fontOptions());
  pango_cairo_context_set_resolution(context, 96);
  return context;
}

// The desktop's fonts as it configures them, shared with whatever else in the process sets text.
PangoContext* systemContext() {
  static PangoContext* context = contextOn(pango_cairo_font_map_get_default());
  return context;
}

struct BundledFonts {
  PangoContext* context = nullptr;  // none when the faces cannot all be read
  FcCharSet* coverage = nullptr;    // the characters every face has
};

// A configuration of the bundled faces alone: no configuration file, no cache, no system font.
FcConfig* configOf(const std::filesystem::path& folder) {
  FcConfig* config = FcConfigCreate();
  for (const char* face : kBundledFaces) {
    FcFontSet* loaded = FcConfigGetFonts(config, FcSetApplication);
    const int before = loaded ? loaded->nfont : 0;
    const std::string path = (folder / face).string();
    const bool added = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
    loaded = FcConfigGetFonts(config, FcSetApplication);
    if (!added || !loaded || loaded->nfont == before) {
      FcConfigDestroy(config);
      return nullptr;
    }
  }
  return config;
}

FcCharSet* commonCoverage(FcConfig* config) {
  FcCharSet* common = nullptr;
  FcFontSet* faces = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; i < faces->nfont; ++i) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(faces->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch) continue;
    FcCharSet* both = common ? FcCharSetIntersect(common, characters) : FcCharSetCopy(characters);
    if (common) FcCharSetDestroy(common);
    common = both;
  }
  return common;
}

BundledFonts load(const std::filesystem::path& folder) {
  FcConfig* config = configOf(folder);
  if (!config) return {};
  BundledFonts fonts{.coverage = commonCoverage(config)};
  // The process's first font map has Pango initialise fontconfig's current configuration on a thread, and
  // every font map waits for that before its first use. With this one current meanwhile, that reads nothing;
  // once it is done, the current configuration is unset again, so the system's is read only when a text
  // (ours or the desktop's) first needs it. When some font map came first, that reading is under way anyway.
  const bool first_font_map = g_type_class_peek(PANGO_TYPE_FC_FONT_MAP) == nullptr;
  if (first_font_map) FcConfigSetCurrent(config);
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(map));  // waits for that initialisation
  if (first_font_map) FcConfigSetCurrent(nullptr);
  FcConfigDestroy(config);
  fonts.context = contextOn(map);
  g_object_unref(map);
  return fonts;
}

const BundledFonts& bundledFontsIn(const std::filesystem::path& folder) {
  // One set per folder, for the life of the process: a test host may point at another bundle.
  static auto* loaded = new std::map<std::filesystem::path, BundledFonts>();
  auto found = loaded->find(folder);
  if (found == loaded->end()) found = loaded->emplace(folder, load(folder)).first;
  return found->second;
}

bool covers(const FcCharSet* coverage, std::string_view text) {
  if (!coverage || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* c = text.data(); c < text.data() + text.size(); c = g_utf8_next_char(c)) {
    const gunichar character = g_utf8_get_char(c);
    // A line break ends a paragraph; no font draws it.
    if (character != '\n' && !FcCharSetHasChar(coverage, character)) return false;
  }
  return true;
}

}  // namespace

PangoContext* shapingContextFor(std::string_view text) {
  if (!hasHost()) return systemContext();
  const BundledFonts& bundled = bundledFontsIn(assetDir() / "fonts");
  return bundled.context && covers(bundled.coverage, text) ? bundled.context : systemContext();
}

}  // namespace tk
