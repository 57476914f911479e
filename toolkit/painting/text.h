// Text set with Pango, in the surrounding default style unless told otherwise.
#pragma once

#include <pango/pango.h>

#include <string>

#include "toolkit/painting/text_style.h"
#include "toolkit/widgets/framework.h"
#include "toolkit/widgets/render_widget.h"

namespace tk {

// Gives the text style for the text below it.
class DefaultTextStyle : public StatelessWidget {
 public:
  DefaultTextStyle(TextStyle style, WidgetPtr child, Key key = {})
      : StatelessWidget(std::move(key)), style_(style), child_(std::move(child)) {}
  WidgetPtr build(BuildContext&) const override { return child_; }
  const TextStyle& style() const { return style_; }
  // The style in force at `context`, with the toolkit's fallback for what no ancestor sets.
  static TextStyle of(const BuildContext& context);

 private:
  TextStyle style_;
  WidgetPtr child_;
};

class Text : public StatelessWidget {
 public:
  explicit Text(std::string text, TextStyle style = {}, Key key = {})
      : StatelessWidget(std::move(key)), text_(std::move(text)), style_(style) {}
  WidgetPtr build(BuildContext& context) const override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  TextStyle style_;
};

// The layout of `text` in `style`'s font, wrapped at `width` when it is finite, shaped once and shared by
// measuring and painting until the text, the font or the width changes; kept among the recently used texts,
// so valid until the next call.
PangoLayout* shapedText(const std::string& text, const TextStyle& style, double width = kInfinity);

// Text with a fully resolved style: measures and paints itself.
class RawText : public RenderWidget {
 public:
  RawText(std::string text, TextStyle style) : text_(std::move(text)), style_(style) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;
  bool paintsItself() const override { return true; }
  bool paintsLike(const RenderWidget& old) const override {
    const auto& before = static_cast<const RawText&>(old);
    return text_ == before.text_ && style_ == before.style_;
  }
  const std::string& text() const { return text_; }
  const TextStyle& style() const { return style_; }

 private:
  std::string text_;
  TextStyle style_;
};

}  // namespace tk
