// Pango layouts measured on one shared context and painted through pangocairo with the same font options,
// so the measured size is the painted size at every device scale.
#include "toolkit/painting/text.h"

#include <pango/pangocairo.h>

#include <cmath>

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

void configure(PangoLayout* layout, const std::string& text, const TextStyle& style) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kDefaultFontFamily);
  pango_font_description_set_absolute_size(font, style.sizeOr(14) * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style.weight.value_or(400)));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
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

Size RawText::layout(RenderElement&, const BoxConstraints& constraints) const {
  PangoLayout* layout = pango_layout_new(measuringContext());
  configure(layout, text_, style_);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return constraints.constrain(
      {std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(logical.height / double(PANGO_SCALE))});
}

void RawText::paint(RenderElement&, cairo_t* cr, Offset origin) const {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), fontOptions());
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
  pango_layout_context_changed(layout);
  configure(layout, text_, style_);
  cairo_save(cr);
  style_.color.value_or(kBlack).setSource(cr);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace tk
