// Material buttons: a text button for dialog actions and an icon button for bars.
#pragma once

#include <functional>
#include <string>

#include "toolkit/foundation/color.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/widgets/framework.h"

namespace tk {

// Material 3's smallest press target of a button, in both directions.
inline constexpr double kMinTapTarget = 48;

// A label in the theme's primary colour on a pill that ripples when pressed; the label names the button.
class TextButton : public StatelessWidget {
 public:
  TextButton(std::string label, std::function<void()> on_pressed, Key key = {})
      : StatelessWidget(std::move(key)), label_(std::move(label)), on_pressed_(std::move(on_pressed)) {}
  WidgetPtr build(BuildContext& context) const override;

 private:
  std::string label_;
  std::function<void()> on_pressed_;
};

// An icon of `icon_size` with 8 pixels around it and a circular ripple. An icon says nothing to a screen
// reader, so the button is given its name, which its tooltip also shows, and its role: `link` for one that
// opens a web page. It sits on a bar: its state layers are in the bar's foreground colour.
class IconButton : public StatelessWidget {
 public:
  IconButton(std::string name, WidgetPtr icon, double icon_size, std::function<void()> on_pressed,
             Key key = {}, SemanticsRole role = SemanticsRole::button)
      : StatelessWidget(std::move(key)),
        name_(std::move(name)),
        icon_(std::move(icon)),
        icon_size_(icon_size),
        on_pressed_(std::move(on_pressed)),
        role_(role) {}
  WidgetPtr build(BuildContext& context) const override;

 private:
  std::string name_;
  WidgetPtr icon_;
  double icon_size_;
  std::function<void()> on_pressed_;
  SemanticsRole role_;
};

// The standard back arrow, drawn as a vector icon of `size` in `color`.
class BackArrowIcon : public StatelessWidget {
 public:
  BackArrowIcon(Color color, double size = 24, Key key = {})
      : StatelessWidget(std::move(key)), color_(color), size_(size) {}
  WidgetPtr build(BuildContext& context) const override;

 private:
  Color color_;
  double size_;
};

// An icon button with the back arrow, named "返回", that pops the current route.
WidgetPtr backButton(Color color);

}  // namespace tk
