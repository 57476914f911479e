// The scaffold shows the messenger's current message floating above the floating slot.
#include "toolkit/material/scaffold.h"

#include <algorithm>
#include <string>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/material/app_bar.h"
#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/painting/opacity.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

namespace {

// Material 3's floating message: 344 to 672 wide, 16 from the window's edges and 16 above the floating slot.
constexpr double kMessageMinWidth = 344;
constexpr double kMessageMaxWidth = 672;

// Places bar, body, floating slot and message; absent slots are given as empty boxes. The message floats
// above the floating slot, so that no control moves while it comes and goes.
class ScaffoldLayout : public RenderWidget {
 public:
  ScaffoldLayout(WidgetPtr bar, WidgetPtr body, WidgetPtr floating, WidgetPtr message)
      : bar_(std::move(bar)),
        body_(std::move(body)),
        floating_(std::move(floating)),
        message_(std::move(message)) {}
  // Reading order: the bar's controls come before the body's for the keyboard.
  std::vector<WidgetPtr> children() const override { return {bar_, body_, floating_, message_}; }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    const Size size = constraints.biggest();
    const Size bar = self.layoutChild(0, BoxConstraints{size.width, size.width, 0, size.height});
    self.placeChild(0, {0, 0});
    self.layoutChild(1, BoxConstraints::tight({size.width, std::max(0.0, size.height - bar.height)}));
    self.placeChild(1, {0, bar.height});
    const Size floating = self.layoutChild(2, BoxConstraints::loose(size));
    const double floating_top = size.height - kFloatingMargin - floating.height;
    self.placeChild(2, {size.width - kFloatingMargin - floating.width, floating_top});
    const double room = std::max(0.0, size.width - 2 * kFloatingMargin);
    const Size message = self.layoutChild(
        3,
        BoxConstraints{std::min(kMessageMinWidth, room), std::min(kMessageMaxWidth, room), 0, size.height});
    const double above = floating.height > 0 ? floating_top : size.height;
    self.placeChild(3, {(size.width - message.width) / 2, above - kFloatingMargin - message.height});
    return size;
  }

 private:
  WidgetPtr bar_, body_, floating_, message_;
};

class ScaffoldState : public StateOf<Scaffold> {
 public:
  void setUp() override {
    messenger_ = &ScaffoldMessenger::of(context());
    messenger_->addListener(this, [this] { setState([] {}); });
  }
  void dispose() override { messenger_->removeListener(this); }

  WidgetPtr build(BuildContext& context) override {
    const ThemeData& theme = Theme::of(context);
    const auto& slots = widget().slots();
    auto empty = [] { return make<SizedBox>(0, 0); };
    WidgetPtr message = empty();
    if (auto showing = messenger_->showing()) {
      TextStyle style = theme.text.bodyMedium;
      style.color = Color{theme.colors.inverseOnSurface};
      // Fades in and out where it stands. Each message is a node of its own, so a screen reader announces
      // it even when it repeats the text of the one it replaced.
      message = make<Semantics>(
          SemanticsProperties(SemanticsRole::status).announcingChanges(),
          make<Opacity>(showing->presence,
                        make<DecoratedBox>(
                            BoxDecoration{.color = Color{theme.colors.inverseSurface}, .radius = 4},
                            make<Padding>(EdgeInsets::symmetric(16, 14), make<Text>(showing->text, style))),
                        Key("snack-bar")),
          Key("message-" + std::to_string(showing->serial)));
    }
    return make<ScaffoldLayout>(slots.app_bar ? slots.app_bar : empty(), slots.body ? slots.body : empty(),
                                slots.floating ? slots.floating : empty(), message);
  }

 private:
  ScaffoldMessenger::Controller* messenger_ = nullptr;
};

}  // namespace

std::unique_ptr<State> Scaffold::createState() const {
  return std::make_unique<ScaffoldState>();
}

}  // namespace tk
