// Ripples advance on frames only while one is visible; state layers are painted from the view's hover,
// focus and press, so they need no state of their own.
#include "toolkit/material/ink_well.h"

#include <algorithm>
#include <cmath>

#include "toolkit/gestures/tap_region.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/single_child.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/focus_manager.h"
#include "toolkit/widgets/frame_scheduler.h"
#include "toolkit/widgets/pointer_router.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

namespace {

// Paints the child, then the ripples over it, clipped to the well's shape.
class RipplePainter : public SingleChildRenderWidget {
 public:
  RipplePainter(std::vector<Ripple> ripples, InkWell::Style style, Color color, Color content, TimePoint now,
                WidgetPtr child)
      : SingleChildRenderWidget(std::move(child), {}),
        ripples_(std::move(ripples)),
        style_(style),
        color_(color),
        content_(content),
        now_(now) {}

  bool paintsItself() const override { return true; }
  // Hover, focus and press live in the view, not in this widget's fields, so paintsLike() cannot
  // notice them changing; the layer is reported here as a number instead.
  int paintedState(const RenderElement& self) const override { return static_cast<int>(layerOf(self)); }
  // The frame time only moves ripples, so it matters only while there are some.
  bool paintsLike(const RenderWidget& old) const override {
    const auto& before = static_cast<const RipplePainter&>(old);
    return ripples_ == before.ripples_ && style_ == before.style_ && color_ == before.color_ &&
           content_ == before.content_ && (ripples_.empty() || now_ == before.now_);
  }

  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override {
    self.paintChildren(cr, origin);
    double layer = 0;
    switch (layerOf(self)) {
      case Layer::none:
        break;
      case Layer::hover:
        layer = kHoverLayerOpacity;
        break;
      case Layer::focus:
        layer = kFocusLayerOpacity;
        break;
      case Layer::press:
        layer = kPressLayerOpacity;
        break;
    }
    if (ripples_.empty() && layer == 0) return;

    const EdgeInsets& inset = style_.inset;
    // An inset larger than the well would give a negative size, hence the floor at zero.
    const Rect ink{origin.x + inset.left, origin.y + inset.top,
                   std::max(0.0, self.size().width - inset.horizontal()),
                   std::max(0.0, self.size().height - inset.vertical())};
    cairo_save(cr);
    if (style_.circular) {
      cairo_arc(cr, ink.center().x, ink.center().y, std::min(ink.width, ink.height) / 2, 0, 2 * M_PI);
    } else {
      roundedRectPath(cr, ink, style_.radius);
    }
    // The clip is what confines the cairo_paint() below, which has no shape of its own, and the
    // ripples, whose circles grow past the ink.
    cairo_clip(cr);
    if (layer > 0) {
      content_.withOpacity(layer).setSource(cr);
      cairo_paint(cr);
    }
    // The diagonal reaches every corner from any press point within the ink. For ink of 60 by 80
    // it is 100, so a ripple grows from radius 30 to 100.
    const double max_radius = std::hypot(ink.width, ink.height);
    for (const Ripple& ripple : ripples_) {
      // The cast keeps the division from being done in integers. After 112500 of 225000
      // microseconds the spread is 0.5 and the radius 0.65 of the maximum.
      const double spread = std::min(1.0, double((now_ - ripple.started).count()) / kRippleSpread.count());
      double opacity = 1.0;
      if (ripple.released) {
        // A quick tap still spreads fully before it fades. Pressed at 0 and released at 100000,
        // the fade starts at 225000, is half done at 412500 and ends at 600000; the clamp keeps
        // full opacity until it starts.
        const TimePoint fade_from = std::max(*ripple.released, ripple.started + kRippleSpread);
        opacity = 1.0 - std::clamp(double((now_ - fade_from).count()) / kRippleFade.count(), 0.0, 1.0);
      }
      cairo_set_source_rgba(cr, color_.red(), color_.green(), color_.blue(), color_.alpha() * opacity);
      cairo_arc(cr, origin.x + ripple.center.x, origin.y + ripple.center.y, max_radius * (0.3 + 0.7 * spread),
                0, 2 * M_PI);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }

 private:
  enum class Layer { none, hover, focus, press };
  // The painter's parent is the well's tap region, whose hover, focus and press the view tracks.
  static Layer layerOf(const RenderElement& self) {
    // The comparisons below are by element identity, so a widget put between the tap region and
    // this painter would stop every layer from showing.
    const Element* region = self.parent();
    const View& view = ViewScope::viewOf(self);
    if (view.pointer().pressed() == region) return Layer::press;
    if (view.focus().showsRing(region)) return Layer::focus;
    if (view.pointer().hovered() == region) return Layer::hover;
    return Layer::none;
  }

  std::vector<Ripple> ripples_;
  InkWell::Style style_;
  Color color_;
  Color content_;
  TimePoint now_;
};

// Owns the ripples and the ticker that animates them. A press adds a ripple and starts the ticker,
// each tick rebuilds with the current frame time, and the painter gets a copy of the list to draw
// from.
class InkWellState : public StateOf<InkWell> {
 public:
  InkWellState() : ticker_([this](Duration) { advance(); }) {}

  WidgetPtr build(BuildContext& context) override {
    Color color = widget().style().color;
    // Zero alpha means the colour was not set. With neither colour set, the ripple is onSurface at
    // 12% and the content colour below becomes opaque onSurface.
    if (color.alpha() == 0) color = Color{Theme::of(context).colors.onSurface}.withOpacity(0.12);
    Color content = widget().style().content;
    if (content.alpha() == 0) content = color.withOpacity(1);
    const InkStyle& style = widget().style();
    auto painter = make<RipplePainter>(ripples_, style, color, content,
                                       ViewScope::viewOf(context).frames().frameTime(), widget().child());
    // The ring traces the well's edge around the ink, concentric with it: a circle around a circle, a pill
    // around a pill.
    const EdgeInsets& inset = style.inset;
    // The largest inset is added to the radius. A text button's ink has radius 20 and an inset of
    // 4 above and below, giving a ring of radius 24, half its 48 height.
    const RingShape ring{
        .radius = style.radius + std::max({inset.left, inset.top, inset.right, inset.bottom}),
        .circular = style.circular};
    return make<TapRegion>(TapRegion::Callbacks{.on_down = [this](Offset at) { press(at); },
                                                .on_tap = [this] { tap(); },
                                                .on_cancel = [this] { release(); }},
                           painter, Key(), Focusable::yes, TapTrigger::release, ring);
  }

  // A tick after disposal would call setState() on a state that is gone.
  void dispose() override { ticker_.stop(); }

 private:
  void press(Offset at) {
    setState([&] { ripples_.push_back(Ripple{at, uiLoop().now(), std::nullopt}); });
    // One ticker drives all ripples, so a second press while an earlier one still fades must not
    // start it again.
    if (!ticker_.active()) ticker_.start(ViewScope::viewOf(context()).frames());
  }
  void release() {
    setState([&] {
      // Ripples already released keep their time; a new one would restart their fade.
      for (Ripple& ripple : ripples_)
        if (!ripple.released) ripple.released = uiLoop().now();
    });
  }
  void tap() {
    // Done before the handler, which may take this well out of the tree and leave no state to
    // update.
    release();
    // Copied: the handler may rebuild this well's parent.
    auto on_tap = widget().onTap();
    // The well may have been given an empty function, and calling that would throw.
    if (on_tap) on_tap();
  }
  void advance() {
    const TimePoint now = ViewScope::viewOf(context()).frames().frameTime();
    // Runs on each tick even when nothing is erased, because the rebuild hands the painter the new
    // frame time that moves the ripples.
    setState([&] {
      std::erase_if(ripples_, [&](const Ripple& r) {
        // The same end of fade as in paint(), so a ripple goes only once it is fully transparent.
        // One still held has no release time and stays, which keeps the ticker running.
        return r.released && now >= std::max(*r.released, r.started + kRippleSpread) + kRippleFade;
      });
    });
    if (ripples_.empty()) ticker_.stop();
  }

  std::vector<Ripple> ripples_;
  Ticker ticker_;
};

}  // namespace

std::unique_ptr<State> InkWell::createState() const {
  return std::make_unique<InkWellState>();
}

}  // namespace tk
