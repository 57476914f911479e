// The scaffold shows the messenger's current message and lifts the floating slot above it.
#include "toolkit/material/scaffold.h"

#include <algorithm>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/material/app_bar.h"
#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

namespace {

// Places bar, body, floating slot and message; absent slots are given as empty boxes.
class ScaffoldLayout : public RenderWidget {
 public:
  ScaffoldLayout(WidgetPtr bar, WidgetPtr body, WidgetPtr floating, WidgetPtr message,
                 double message_presence)
      : bar_(std::move(bar)),
        body_(std::move(body)),
        floating_(std::move(floating)),
        message_(std::move(message)),
        presence_(message_presence) {}
  std::vector<WidgetPtr> children() const override { return {body_, bar_, floating_, message_}; }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
    const Size size = constraints.biggest();
    const Size bar = self.layoutChild(1, BoxConstraints{size.width, size.width, 0, size.height});
    self.placeChild(1, {0, 0});
    self.layoutChild(0, BoxConstraints::tight({size.width, std::max(0.0, size.height - bar.height)}));
    self.placeChild(0, {0, bar.height});
    const Size message = self.layoutChild(3, BoxConstraints{size.width, size.width, 0, size.height});
    const double message_top = size.height - message.height * presence_;
    self.placeChild(3, {0, message_top});
    const Size floating = self.layoutChild(2, BoxConstraints::loose(size));
    self.placeChild(2, {size.width - kFloatingMargin - floating.width,
                        std::min(size.height, message_top) - kFloatingMargin - floating.height});
    return size;
  }

 private:
  WidgetPtr bar_, body_, floating_, message_;
  double presence_;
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
    double presence = 0;
    if (auto showing = messenger_->showing()) {
      TextStyle style = theme.text.bodyMedium;
      style.color = Color{theme.colors.inverseOnSurface};
      presence = showing->presence;
      message = make<Semantics>(
          SemanticsProperties(SemanticsRole::status).announcingChanges(),
          make<ColoredBox>(Color{theme.colors.inverseSurface},
                           make<Padding>(EdgeInsets::symmetric(16, 14), make<Text>(showing->text, style)),
                           Key("snack-bar")));
    }
    return make<ScaffoldLayout>(slots.app_bar ? slots.app_bar : empty(), slots.body ? slots.body : empty(),
                                slots.floating ? slots.floating : empty(), message, presence);
  }

 private:
  ScaffoldMessenger::Controller* messenger_ = nullptr;
};

}  // namespace

std::unique_ptr<State> Scaffold::createState() const {
  return std::make_unique<ScaffoldState>();
}

}  // namespace tk
