// The layer follows the view's hovered and focused regions at each paint; a timer asks for the frame at
// which the delay has passed.
#include "toolkit/material/tooltip.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <pango/pangocairo.h>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/painting/text.h"
#include "toolkit/widgets/focus_manager.h"
#include "toolkit/widgets/frame_scheduler.h"
#include "toolkit/widgets/pointer_router.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

namespace {

// Material 3 plain tooltip metrics, in logical pixels.
constexpr double kHeight = 24, kPadding = 8, kRadius = 4, kGap = 4, kMargin = 4;

Element* tooltipAbove(Element* element) {
  for (Element* e = element; e; e = e->parent())
    if (dynamic_cast<const Tooltip*>(&e->widget())) return e;
  return nullptr;
}

class TooltipLayerElement : public RenderElement {
 public:
  using RenderElement::RenderElement;

  void unmount() override {
    stopTimer();
    RenderElement::unmount();
  }

  // The tooltip element that shows now, if any; follows the pointer and the focus as they move.
  Element* showing() {
    View& view = ViewScope::viewOf(*this);
    Element* focused = view.focus().focused();
    Element* wanted = focused && view.focus().showsRing(focused) ? tooltipAbove(focused) : nullptr;
    const bool by_focus = wanted != nullptr;
    if (!wanted) wanted = tooltipAbove(view.pointer().hovered());
    if (wanted != target_) {
      target_ = wanted;
      since_ = uiLoop().now();
      // The key that moved the focus shows its tooltip; a press that came with the pointer hides it.
      presses_ = by_focus ? view.presses() : seen_presses_;
      stopTimer();
      if (target_)
        timer_ = uiLoop().startTimer(kTooltipDelay, Repeat::once, [this] {
          timer_.reset();
          ViewScope::viewOf(*this).frames().scheduleUpdateFrame();
        });
    }
    seen_presses_ = view.presses();
    if (!target_ || view.presses() != presses_ || uiLoop().now() - since_ < kTooltipDelay) return nullptr;
    return target_;
  }

 private:
  void stopTimer() {
    if (timer_) uiLoop().cancelTimer(*timer_);
    timer_.reset();
  }

  Element* target_ = nullptr;  // compared only, never used unless found again in the live tree
  TimePoint since_{0};
  long presses_ = 0;       // the presses when it was last allowed to show
  long seen_presses_ = 0;  // the presses at the last paint
  std::optional<TimerId> timer_;
};

}  // namespace

std::unique_ptr<Element> TooltipLayer::createElement(WidgetPtr self) const {
  return std::make_unique<TooltipLayerElement>(std::move(self));
}

int TooltipLayer::paintedState(const RenderElement& self) const {
  // The same question the paint of this frame asks next, with the same answer; a rebuild may change the
  // message of the bubble that shows.
  Element* target = static_cast<TooltipLayerElement&>(const_cast<RenderElement&>(self)).showing();
  if (!target) return 0;
  const auto& message = static_cast<const Tooltip&>(target->widget()).message();
  return static_cast<int>((std::hash<Element*>{}(target) ^ std::hash<std::string>{}(message)) | 1);
}

void TooltipLayer::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  self.paintChildren(cr, origin);
  Element* target = static_cast<TooltipLayerElement&>(self).showing();
  if (!target) return;
  const auto& message = static_cast<const Tooltip&>(target->widget()).message();
  PangoLayout* layout = shapedText(message, style_.text);
  PangoRectangle extents;
  pango_layout_get_pixel_extents(layout, nullptr, &extents);
  const double width = extents.width + 2 * kPadding, height = std::max<double>(kHeight, extents.height);

  // Centred above the control, or below it when there is no room above; never past the layer's edges.
  const Offset at = target->globalOffset() - self.globalOffset() + origin;
  const Size control = target->size(), bounds = self.size();
  double x = at.x + (control.width - width) / 2;
  double y = at.y - kGap - height;
  if (y < origin.y + kMargin) y = at.y + control.height + kGap;
  x = std::clamp(x, origin.x + kMargin,
                 std::max(origin.x + kMargin, origin.x + bounds.width - kMargin - width));
  y = std::clamp(y, origin.y + kMargin,
                 std::max(origin.y + kMargin, origin.y + bounds.height - kMargin - height));

  cairo_save(cr);
  roundedRectPath(cr, {x, y, width, height}, kRadius);
  style_.background.setSource(cr);
  cairo_fill(cr);
  style_.text.color.value_or(kWhite).setSource(cr);
  cairo_move_to(cr, x + kPadding, y + (height - extents.height) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace tk
