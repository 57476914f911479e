// Dialog geometry: 280 to 560 wide, 28 corner radius, 24 padding, actions end-aligned 8 apart.
#include "toolkit/material/dialog.h"

#include <algorithm>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/material/navigator.h"
#include "toolkit/painting/text.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

namespace {

// Keeps the dialog between its minimum and maximum width, and inside the screen.
class DialogBox : public RenderWidget {
 public:
  explicit DialogBox(WidgetPtr child) : child_(std::move(child)) {}
  std::vector<WidgetPtr> children() const override { return {child_}; }
  // Offered 1000, the child may be 280 to 560 wide; offered 400, 280 to 320. Offered 300, only 220
  // remains, and the minimum drops to 220 as well so that it never exceeds the maximum.
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    const double max_width = std::min(560.0, std::max(0.0, constraints.maxWidth - 80));
    const double min_width = std::min(280.0, max_width);
    Size size = self.layoutChild(0, BoxConstraints{min_width, max_width, 0, constraints.maxHeight});
    self.placeChild(0, {0, 0});
    return size;
  }

 private:
  WidgetPtr child_;
};

}  // namespace

WidgetPtr AlertDialog::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  TextStyle title_style = theme.text.headlineSmall;
  title_style.color = Color{theme.colors.onSurface};
  TextStyle content_style = theme.text.bodyMedium;
  content_style.color = Color{theme.colors.onSurfaceVariant};

  std::vector<WidgetPtr> spaced_actions;
  for (const auto& action : actions_) {
    // The gap goes before each action but the first, so three actions make five children and no
    // space trails at the end. An empty list gives an empty row.
    if (!spaced_actions.empty()) spaced_actions.push_back(make<SizedBox>(8, 0));
    spaced_actions.push_back(action);
  }
  // The minimal main axis size lets the dialog be as tall as its text needs instead of filling the
  // height DialogBox passes on.
  auto body = make<Column>(
      std::vector<WidgetPtr>{
          make<Text>(title_, title_style), make<SizedBox>(0, 16), make<Text>(content_, content_style),
          make<SizedBox>(0, 24),
          make<Row>(spaced_actions, Flex::Options{.main_axis_alignment = MainAxisAlignment::end})},
      Flex::Options{.main_axis_size = MainAxisSize::min, .cross_axis_alignment = CrossAxisAlignment::start});
  // Title and content are passed here as well as drawn above, so the dialog's name and description
  // follow the same strings. Nothing in this build closes the dialog: the actions are placed as
  // given, and their own callbacks have to do that.
  return make<Semantics>(SemanticsProperties(SemanticsRole::dialog, title_).describedBy(content_).asModal(),
                         make<DialogBox>(make<DecoratedBox>(
                             BoxDecoration{.color = Color{theme.colors.surfaceContainerHigh}, .radius = 28},
                             make<Padding>(EdgeInsets::all(24), body))));
}

Future<void> showDialog(const BuildContext& context, WidgetPtr dialog) {
  // The future returned is the navigator's own, and the navigator is looked up from the context
  // during this call, so the context has to be valid only now.
  return Navigator::of(context).pushDialog(std::move(dialog), OutsidePress::closes);
}

}  // namespace tk
