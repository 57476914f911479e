// Button looks follow Material Design 3: 40-high text buttons with labelLarge, icon buttons in a circle, and
// press targets of at least 48 by 48.
#include "toolkit/material/buttons.h"

#include <algorithm>

#include "toolkit/layout/align.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/material/app_bar.h"
#include "toolkit/material/ink_well.h"
#include "toolkit/material/navigator.h"
#include "toolkit/material/tooltip.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

// Builds each button by nesting: a sized box sets the press target, an InkWell around it takes
// presses and paints the ink, and Semantics outside gives the role. The InkWell's inset keeps the
// ink smaller than the target: here 48 high less 4 above and below leaves a 40-high pill, whose
// radius of 20 makes its ends round. backButton() joins the pieces, putting a BackArrowIcon in an
// IconButton whose press pops the navigator's top route. The arrow itself is drawn by
// BackArrowPainter.
WidgetPtr TextButton::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const Color primary{theme.colors.primary};
  TextStyle style = theme.text.labelLarge;
  style.color = primary;
  // The pill is 40 high; the press target extends 4 above and below it.
  auto label =
      make<SizedBox>(-1, kMinTapTarget,
                     make<Padding>(EdgeInsets::symmetric(12, 0), make<Center>(make<Text>(label_, style))));
  return make<Semantics>(SemanticsProperties(SemanticsRole::button),
                         make<InkWell>(on_pressed_, label,
                                       InkWell::Style{.radius = 20,
                                                      .color = primary.withOpacity(0.12),
                                                      .content = primary,
                                                      .inset = EdgeInsets::symmetric(0, 4)}));
}

WidgetPtr IconButton::build(BuildContext& context) const {
  // The ink circle hugs the icon; small icons get a larger press target around it. A large icon's circle
  // keeps 2 pixels from the bar's edges, so its focus ring stays clear of the window's edge above.
  const double ink = std::min(icon_size_ + 16, kToolbarHeight - 4);
  const double extent = std::max(ink, kMinTapTarget);
  auto icon = make<SizedBox>(extent, extent, make<Center>(make<SizedBox>(icon_size_, icon_size_, icon_)));
  return make<Semantics>(
      SemanticsProperties(role_, name_),
      make<Tooltip>(name_, make<InkWell>(on_pressed_, icon,
                                         InkWell::Style{.circular = true,
                                                        .content = Theme::of(context).appBarForeground,
                                                        .inset = EdgeInsets::all((extent - ink) / 2)})));
}

namespace {

class BackArrowPainter : public RenderWidget {
 public:
  BackArrowPainter(Color color, double size) : color_(color), size_(size) {}
  // The constraints may change the wanted size, so paint() scales from self.size() and not from
  // size_.
  Size layout(RenderElement&, const BoxConstraints& constraints) const override {
    return constraints.constrain({size_, size_});
  }
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override {
    // A 24-unit design: shaft from 20 to 4.5, head lines to (12, 4) and (12, 20).
    const double unit = std::min(self.size().width, self.size().height) / 24;
    // The translation, scale and pen settings below last until the matching restore, so they do
    // not leak into what is painted next.
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    cairo_scale(cr, unit, unit);
    // Measured in design units because the stroke is made under the scale: 2 pixels at size 24, 4
    // at size 48.
    cairo_set_line_width(cr, 2);
    // A square cap adds half the line width, 1 unit, beyond an open end, so the shaft's path
    // ending at 5.5 reaches 4.5.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    color_.setSource(cr);
    cairo_move_to(cr, 20, 12);
    cairo_line_to(cr, 5.5, 12);
    cairo_stroke(cr);
    // Both head lines form one path, so they meet at (5, 12) in a mitred point instead of two
    // separate caps.
    cairo_move_to(cr, 12, 5);
    cairo_line_to(cr, 5, 12);
    cairo_line_to(cr, 12, 19);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  bool paintsItself() const override { return true; }
  bool paintsLike(const RenderWidget& old) const override {
    return color_ == static_cast<const BackArrowPainter&>(old).color_;
  }

 private:
  Color color_;
  double size_;
};

}  // namespace

WidgetPtr BackArrowIcon::build(BuildContext&) const {
  return make<BackArrowPainter>(color_, size_);
}

WidgetPtr backButton(Color color) {
  // The handler refers to the Builder's context, which must therefore outlive the button; the
  // navigator is looked up at the press, not at the build.
  return make<Builder>([color](BuildContext& context) {
    return make<IconButton>(
        "返回", make<BackArrowIcon>(color), 24, [&context] { Navigator::of(context).pop(); }, Key("back"));
  });
}

}  // namespace tk
