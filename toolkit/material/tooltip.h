// Material 3 plain tooltips: the name of an icon-only control, shown above it once the pointer rests on it
// (or the keyboard focus reaches it) for a moment, and hidden when it leaves or at the next press or key.
#pragma once

#include <string>

#include "toolkit/layout/single_child.h"
#include "toolkit/loop/ui_loop.h"
#include "toolkit/painting/text_style.h"

namespace tk {

// How long the pointer or the focus rests on a control before its tooltip shows.
inline constexpr Duration kTooltipDelay{500000};

// Marks `child` as the control `message` names; the TooltipLayer above it shows the message.
class Tooltip : public SingleChildRenderWidget {
 public:
  Tooltip(std::string message, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

struct TooltipStyle {
  Color background;  // inverse surface
  TextStyle text;    // body small in inverse on-surface
  bool operator==(const TooltipStyle&) const = default;
};

// Paints the one tooltip that shows over everything below it, kept inside the layer's bounds.
class TooltipLayer : public SingleChildRenderWidget {
 public:
  TooltipLayer(TooltipStyle style, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), style_(style) {}
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;
  // The bubble may show anywhere in the layer: the whole layer is repainted when it comes, goes or moves on.
  bool paintsItself() const override { return true; }
  int paintedState(const RenderElement& self) const override;
  bool paintsLike(const RenderWidget& old) const override {
    return style_ == static_cast<const TooltipLayer&>(old).style_;
  }
  const TooltipStyle& style() const { return style_; }

 private:
  TooltipStyle style_;
};

}  // namespace tk
