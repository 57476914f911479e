// A rectangle that takes presses: the innermost region under a press owns it, and a release inside it taps.
#pragma once

#include <functional>

#include "toolkit/widgets/render_widget.h"

namespace tk {

// Whether a region takes the keyboard focus (Tab moves it; Space or Enter taps the focused region).
enum class Focusable { no, yes, autofocus };

// When a pointer taps: on release inside the region (buttons), or as it goes down (a struck instrument, whose
// release then does nothing more). Keys tap on press either way.
enum class TapTrigger { release, press };

class TapRegion : public RenderWidget {
 public:
  struct Callbacks {
    std::function<void(Offset local)> on_down;  // the press began here
    std::function<void()> on_tap;               // released inside
    std::function<void()> on_cancel;            // released outside, or the press was taken away
  };

  // Without callbacks the region only absorbs presses, so nothing beneath it sees them.
  TapRegion(Callbacks callbacks, WidgetPtr child, Key key = {}, Focusable focusable = Focusable::no,
            TapTrigger trigger = TapTrigger::release)
      : RenderWidget(std::move(key)),
        callbacks_(std::move(callbacks)),
        child_(std::move(child)),
        focusable_(focusable),
        trigger_(trigger) {}

  const Callbacks& callbacks() const { return callbacks_; }
  Focusable focusable() const { return focusable_; }
  TapTrigger trigger() const { return trigger_; }
  std::vector<WidgetPtr> children() const override {
    if (child_) return {child_};
    return {};
  }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
  bool hitSelf(const RenderElement& self, Offset position) const override {
    return self.size().contains(position);
  }
  // Paints the child, and the focus ring while the region has a visible focus.
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;

 private:
  Callbacks callbacks_;
  WidgetPtr child_;
  Focusable focusable_;
  TapTrigger trigger_;
};

// A tap region with only a tap handler, and no look of its own.
WidgetPtr gestureDetector(std::function<void()> on_tap, WidgetPtr child, Key key = {},
                          Focusable focusable = Focusable::no, TapTrigger trigger = TapTrigger::release);

// Marks a route's subtree: keyboard focus moves among the focusable regions of the topmost scope only.
class FocusScope : public RenderWidget {
 public:
  // `on_escape` runs for Escape; `on_back` for Alt+Left (either may be empty).
  FocusScope(std::function<void()> on_escape, std::function<void()> on_back, WidgetPtr child, Key key = {})
      : RenderWidget(std::move(key)),
        on_escape_(std::move(on_escape)),
        on_back_(std::move(on_back)),
        child_(std::move(child)) {}
  std::vector<WidgetPtr> children() const override { return {child_}; }
  const std::function<void()>& onEscape() const { return on_escape_; }
  const std::function<void()>& onBack() const { return on_back_; }

 private:
  std::function<void()> on_escape_;
  std::function<void()> on_back_;
  WidgetPtr child_;
};

}  // namespace tk
