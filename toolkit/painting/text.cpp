// Pango layouts shaped once on one shared context, measured and painted through pangocairo with the same font
// options, so the measured size is the painted size at every device scale.
#include "toolkit/painting/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "toolkit/widgets/binding.h"

namespace tk {

namespace {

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

PangoContext* measuringContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(c, fontOptions());
    pango_cairo_context_set_resolution(c, 96);
    return c;
  }();
  return context;
}

// A text in one font, shaped once. The layout is never wrapped, so no width takes part.
struct ShapedKey {
  std::string text;
  double size;
  int weight;
  bool operator==(const ShapedKey&) const = default;
};

PangoLayout* shape(const ShapedKey& key) {
  PangoLayout* layout = pango_layout_new(measuringContext());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kDefaultFontFamily);
  pango_font_description_set_absolute_size(font, key.size * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(key.weight));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, key.text.c_str(), static_cast<int>(key.text.size()));
  return layout;
}

// The most recently used first. A screen shows a handful of texts; a changing count leaves old ones behind.
constexpr std::size_t kShapedTextsKept = 32;

std::list<std::pair<ShapedKey, PangoLayout*>>& shapedTexts() {
  static auto* texts = new std::list<std::pair<ShapedKey, PangoLayout*>>();
  return *texts;
}

}  // namespace

TextStyle DefaultTextStyle::of(const BuildContext& context) {
  TextStyle fallback{14.0, 400, kBlack};
  if (auto* own = dynamic_cast<const DefaultTextStyle*>(&context.widget())) return own->style_.over(fallback);
  const DefaultTextStyle* nearest = context.findAncestorWidget<DefaultTextStyle>();
  return nearest ? nearest->style_.over(fallback) : fallback;
}

WidgetPtr Text::build(BuildContext& context) const {
  TextStyle resolved = style_.over(DefaultTextStyle::of(context));
  resolved.size = resolved.sizeOr(14) * WidgetsBinding::instance().textScale();
  return make<RawText>(text_, resolved);
}

PangoLayout* shapedText(const std::string& text, const TextStyle& style) {
  const ShapedKey key{text, style.sizeOr(14), style.weight.value_or(400)};
  auto& texts = shapedTexts();
  auto found =
      std::find_if(texts.begin(), texts.end(), [&](const auto& entry) { return entry.first == key; });
  if (found != texts.end()) {
    texts.splice(texts.begin(), texts, found);
    return found->second;
  }
  texts.emplace_front(key, shape(key));
  if (texts.size() > kShapedTextsKept) {
    g_object_unref(texts.back().second);
    texts.pop_back();
  }
  return texts.front().second;
}

Size RawText::layout(RenderElement&, const BoxConstraints& constraints) const {
  PangoRectangle logical;
  pango_layout_get_extents(shapedText(text_, style_), nullptr, &logical);
  return constraints.constrain(
      {std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(logical.height / double(PANGO_SCALE))});
}

void RawText::paint(RenderElement&, cairo_t* cr, Offset origin) const {
  // Metrics are unhinted, so the layout shaped for measuring paints the same at every device scale.
  PangoLayout* layout = shapedText(text_, style_);
  cairo_save(cr);
  style_.color.value_or(kBlack).setSource(cr);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace tk
