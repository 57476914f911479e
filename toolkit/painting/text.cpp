// Pango layouts shaped once on the context their characters choose, measured and painted through pangocairo
// with the same font options, so the measured size is the painted size at every device scale.
#include "toolkit/painting/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "toolkit/painting/font_maps.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

namespace {

// A text in one font and wrap width (in Pango units, -1 for none), shaped once on the context its characters
// chose.
struct ShapedKey {
  PangoContext* context;
  std::string text;
  double size;
  int weight;
  int width;
  bool operator==(const ShapedKey&) const = default;
};

PangoLayout* shape(const ShapedKey& key) {
  PangoLayout* layout = pango_layout_new(key.context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kDefaultFontFamily);
  pango_font_description_set_absolute_size(font, key.size * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(key.weight));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, key.text.c_str(), static_cast<int>(key.text.size()));
  if (key.width >= 0) {
    // Between words where they can, inside a word where they must: a long version has no spaces.
    pango_layout_set_width(layout, key.width);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A hyphen at such a break would read as part of the text, as in a version like "1.0-rc".
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  return layout;
}

Size extentsOf(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(logical.height / double(PANGO_SCALE))};
}

// The most recently used first. A screen shows a handful of texts; a changing count leaves old ones behind.
constexpr std::size_t kShapedTextsKept = 32;

std::list<std::pair<ShapedKey, PangoLayout*>>& shapedTexts() {
  static auto* texts = new std::list<std::pair<ShapedKey, PangoLayout*>>();
  return *texts;
}

}  // namespace

TextStyle DefaultTextStyle::of(const BuildContext& context) {
  TextStyle fallback{.size = 14.0, .weight = 400, .color = kBlack};
  if (auto* own = dynamic_cast<const DefaultTextStyle*>(&context.widget())) return own->style_.over(fallback);
  const DefaultTextStyle* nearest = context.findAncestorWidget<DefaultTextStyle>();
  return nearest ? nearest->style_.over(fallback) : fallback;
}

WidgetPtr Text::build(BuildContext& context) const {
  TextStyle resolved = style_.over(DefaultTextStyle::of(context));
  resolved.size = resolved.sizeOr(14) * ViewScope::settingsOf(context).text_scale;
  return make<RawText>(text_, resolved);
}

PangoLayout* shapedText(const std::string& text, const TextStyle& style, double width) {
  const int wrap = width < kInfinity ? static_cast<int>(std::floor(std::max(0.0, width) * PANGO_SCALE)) : -1;
  const ShapedKey key{shapingContextFor(text), text, style.sizeOr(14), style.weight.value_or(400), wrap};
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

// Text that fits keeps its one unwrapped layout; only text wider than its box is shaped again, wrapped.
Size RawText::layout(RenderElement&, const BoxConstraints& constraints) const {
  const Size natural = extentsOf(shapedText(text_, style_));
  if (natural.width <= constraints.maxWidth) return constraints.constrain(natural);
  return constraints.constrain(extentsOf(shapedText(text_, style_, constraints.maxWidth)));
}

void RawText::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  // Metrics are unhinted, so the layout shaped for measuring paints the same at every device scale. A
  // wrapped text is laid out no wider than its widest line, so it breaks at the same places again.
  PangoLayout* layout = shapedText(text_, style_);
  if (extentsOf(layout).width > self.size().width) layout = shapedText(text_, style_, self.size().width);
  cairo_save(cr);
  style_.color.value_or(kBlack).setSource(cr);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace tk
