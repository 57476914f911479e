// Render elements keep their widget's children and the geometry the widget gives them.
#include "toolkit/widgets/render_widget.h"

#include <cmath>

#include "toolkit/widgets/view_scope.h"

namespace tk {

// Connects widgets that know how to lay out and paint with elements that remember the results.
// Layout passes constraints down and brings sizes back up, while the parent places each child by
// an offset. Before painting, collectDamage() compares each self-painting element with what it
// recorded last time and gathers the rectangles to repaint; paint() then skips leaves outside the
// clip. Those records are also what unmount() uses to repaint the spot an element leaves.
Size RenderWidget::layout(RenderElement& self, const BoxConstraints& constraints) const {
  if (self.childCount() == 0) return constraints.smallest();
  Size size = self.layoutChild(0, constraints);
  self.placeChild(0, {0, 0});
  return size;
}

void RenderWidget::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  self.paintChildren(cr, origin);
}

std::unique_ptr<Element> RenderWidget::createElement(WidgetPtr self) const {
  return std::make_unique<RenderElement>(std::move(self));
}

void RenderElement::mount(Element* parent) {
  Element::mount(parent);
  rebuild();
  syncChildren();
}

void RenderElement::update(WidgetPtr widget) {
  // Holds the old widget alive past Element::update(), because paintsLike() still has to compare
  // against it.
  const WidgetPtr old = widgetPtr();
  Element::update(std::move(widget));
  // Differences add up until the next damage pass: if a second rebuild paints like the first, the
  // change made by the first must still be repainted.
  changed_ = changed_ || !renderWidget().paintsLike(static_cast<const RenderWidget&>(*old));
  syncChildren();
}

void RenderElement::unmount() {
  // Runs before Element::unmount(), as both the search for a keeper and viewOf() go up through the
  // ancestors. An element never painted leaves nothing to repaint.
  if (painted_ && paintsItself()) {
    // Below a keeper its rectangle is in the keeper's coordinates, and only the keeper's drawing changes.
    RenderElement* keeper = nullptr;
    for (Element* e = parent(); e && !keeper; e = e->parent())
      if (auto* render = dynamic_cast<RenderElement*>(e); render && render->keepsDescendantsPainting())
        keeper = render;
    if (keeper)
      keeper->descendantPaintingRemoved();
    else
      ViewScope::viewOf(*this).addDamage(painted_rect_);
  }
  Element::unmount();
  children_.clear();
}

void RenderElement::syncChildren() {
  children_ = updateChildren(std::move(children_), renderWidget().children());
}

void RenderElement::visitChildren(const std::function<void(Element&)>& visitor) {
  for (auto& child : children_) visitor(*child);
}

Size RenderElement::layout(const BoxConstraints& constraints) {
  // The widget's answer is forced into the constraints, so the stored size obeys them even if the
  // widget's own does not.
  Size size = constraints.constrain(renderWidget().layout(*this, constraints));
  setSize(size);
  return size;
}

namespace {

// Whole pixels, so repainting a damaged part leaves no blended seam along its edges.
Rect paintedArea(Offset origin, Size size) {
  // With origin.x 10.4 and width 20, left is floor(8.4) = 8 and the right edge ceil(32.4) = 33, so
  // the area is 25 wide.
  const double left = std::floor(origin.x - kPaintOverflow), top = std::floor(origin.y - kPaintOverflow);
  return {left, top, std::ceil(origin.x + size.width + kPaintOverflow) - left,
          std::ceil(origin.y + size.height + kPaintOverflow) - top};
}

}  // namespace

void RenderElement::paint(cairo_t* cr, Offset origin) {
  // Only leaves are tested, since children may be drawn outside their parent's rectangle.
  if (children_.empty()) {
    // A leaf outside the part being repainted would only be clipped away.
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    const Rect area = paintedArea(origin, size());
    if (area.left >= right || area.top >= bottom || area.left + area.width <= left ||
        area.top + area.height <= top)
      return;
  }
  renderWidget().paint(*this, cr, origin);
}

void RenderElement::collectDamage(Offset origin, std::vector<Rect>& damage) {
  if (paintsItself()) damageOwnPainting(origin, false, damage);
  changed_ = false;
  // The shift is added so that the recorded rectangles lie where the children are drawn, not where
  // they were laid out.
  const Offset children = origin + renderWidget().childPaintShift();
  for (auto& child : children_) child->collectDamage(children + child->offset(), damage);
}

void RenderElement::damageOwnPainting(Offset origin, bool repaint, std::vector<Rect>& damage) {
  const Rect area = paintedArea(origin, size());
  const int state = renderWidget().paintedState(*this);
  // A move damages both the old and the new rectangle, a change in place just the one, and a first
  // appearance only the new one.
  if (!painted_ || repaint || changed_ || area != painted_rect_ || state != painted_state_) {
    if (painted_) damage.push_back(painted_rect_);
    if (!painted_ || area != painted_rect_) damage.push_back(area);
  }
  painted_ = true;
  painted_rect_ = area;
  painted_state_ = state;
  changed_ = false;
}

void RenderElement::paintChildren(cairo_t* cr, Offset origin) {
  for (auto& child : children_) child->paint(cr, origin + child->offset());
}

bool RenderElement::hitTest(Offset position, HitTestResult& result) {
  // Positions are local to the element. A miss here rules out the whole subtree, including
  // children that reach past its edges.
  if (!size().contains(position)) return false;
  bool hit = false;
  // Later children are drawn on top, so they are asked first; the first child hit wins.
  for (auto it = children_.rbegin(); it != children_.rend() && !hit; ++it)
    hit = (*it)->hitTest(position - (*it)->offset(), result);
  // Asked even after a child was hit, so enclosing targets join the path too; adding after the
  // children keeps it deepest first.
  if (renderWidget().hitSelf(*this, position)) {
    result.add(this);
    hit = true;
  }
  return hit;
}

}  // namespace tk
