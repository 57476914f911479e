// Toolbar geometry: leading in the first 56 pixels, the title 16 pixels after it, actions at the end; the
// bottom strip keeps its height at text scale 1 and grows with the desktop's text scale.
#include "toolkit/material/app_bar.h"

#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/render_widget.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

namespace {

// The actions end as far from the right edge as a 48-pixel leading button starts from the left, so their
// rings and state layers keep clear of the window's edge.
constexpr double kActionsEndMargin = 4;

// Lays out [leading?, title, actions...] along a toolbar of fixed height.
class ToolbarLayout : public RenderWidget {
 public:
  ToolbarLayout(WidgetPtr leading, WidgetPtr title, WidgetPtr actions)
      : leading_(std::move(leading)), title_(std::move(title)), actions_(std::move(actions)) {}
  std::vector<WidgetPtr> children() const override {
    std::vector<WidgetPtr> list;
    if (leading_) list.push_back(leading_);
    list.push_back(title_);
    list.push_back(actions_);
    return list;
  }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    const double width = constraints.constrain({constraints.maxWidth, 0}).width;
    const BoxConstraints controls{0, width, 0, kToolbarHeight};
    std::size_t index = 0;
    double title_left = 16;
    Size leading;
    if (leading_) {
      leading = self.layoutChild(index++, BoxConstraints{0, kToolbarHeight, 0, kToolbarHeight});
      title_left = kToolbarHeight + 16;
    }
    const std::size_t title_index = index++;
    const Size actions = self.layoutChild(index, controls);
    const double actions_left = width - kActionsEndMargin - actions.width;
    const Size title = self.layoutChild(
        title_index,
        BoxConstraints{0, std::max(0.0, actions_left - title_left - 16), 0, constraints.maxHeight});
    // A title set large (the desktop's text scale) makes the toolbar taller rather than being clipped.
    const Size size = constraints.constrain({width, std::max(kToolbarHeight, title.height + 16)});
    if (leading_)
      self.placeChild(0, {(kToolbarHeight - leading.width) / 2, (size.height - leading.height) / 2});
    self.placeChild(index, {actions_left, (size.height - actions.height) / 2});
    self.placeChild(title_index, {title_left, (size.height - title.height) / 2});
    return size;
  }

 private:
  WidgetPtr leading_;
  WidgetPtr title_;
  WidgetPtr actions_;
};

}  // namespace

WidgetPtr AppBar::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  TextStyle title_style = theme.text.titleLarge;
  title_style.color = theme.appBarForeground;
  // The title heads the screen.
  auto title = make<DefaultTextStyle>(
      title_style, slots_.title ? make<Semantics>(SemanticsProperties(SemanticsRole::heading), slots_.title)
                                : make<SizedBox>(0, 0));
  auto actions = make<Row>(slots_.actions, Flex::Options{.main_axis_alignment = MainAxisAlignment::end,
                                                         .main_axis_size = MainAxisSize::min});
  std::vector<WidgetPtr> rows{make<ToolbarLayout>(slots_.leading, title, actions)};
  if (slots_.bottom)
    rows.push_back(
        make<SizedBox>(-1, slots_.bottom_height * ViewScope::settingsOf(context).text_scale, slots_.bottom));
  return make<ColoredBox>(
      theme.appBarBackground,
      make<Column>(rows, Flex::Options{.main_axis_size = MainAxisSize::min,
                                       .cross_axis_alignment = CrossAxisAlignment::stretch}));
}

}  // namespace tk
