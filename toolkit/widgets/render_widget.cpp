// Render elements keep their widget's children and the geometry the widget gives them.
#include "toolkit/widgets/render_widget.h"

namespace tk {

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
  Element::update(std::move(widget));
  syncChildren();
}

void RenderElement::unmount() {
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
  Size size = constraints.constrain(renderWidget().layout(*this, constraints));
  setSize(size);
  return size;
}

void RenderElement::paint(cairo_t* cr, Offset origin) {
  renderWidget().paint(*this, cr, origin);
}

void RenderElement::paintChildren(cairo_t* cr, Offset origin) {
  for (auto& child : children_) child->paint(cr, origin + child->offset());
}

bool RenderElement::hitTest(Offset position, HitTestResult& result) {
  if (!size().contains(position)) return false;
  bool hit = false;
  // Later children are drawn on top, so they are asked first; the first child hit wins.
  for (auto it = children_.rbegin(); it != children_.rend() && !hit; ++it)
    hit = (*it)->hitTest(position - (*it)->offset(), result);
  if (renderWidget().hitSelf(*this, position)) {
    result.add(this);
    hit = true;
  }
  return hit;
}

}  // namespace tk
