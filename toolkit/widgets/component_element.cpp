// One built child, replaced or updated on each rebuild.
#include "toolkit/widgets/component_element.h"

#include <cassert>

namespace tk {

// Keeps at most one child in step with what build() returns and hands layout, painting and hit
// testing on to it. Mounting and updating both end in performRebuild(), each after its own hook
// has run.
void ComponentElement::mount(Element* parent) {
  Element::mount(parent);
  willFirstBuild();
  rebuild();
}

void ComponentElement::update(WidgetPtr widget) {
  // This copy keeps the old widget alive after Element::update overwrites the member, so the hook
  // can still read it.
  const WidgetPtr old = widgetPtr();
  Element::update(std::move(widget));
  widgetUpdated(*old);
  forceRebuild();
}

void ComponentElement::unmount() {
  Element::unmount();
  // Freed only after the base call has unmounted it through visitChildren; an active element must
  // not be destroyed.
  child_.reset();
}

void ComponentElement::performRebuild() {
  WidgetPtr built = build();
  assert(built && "build() must return a widget");
  child_ = updateChild(std::move(child_), built);
}

void ComponentElement::visitChildren(const std::function<void(Element&)>& visitor) {
  if (child_) visitor(*child_);
}

Size ComponentElement::layout(const BoxConstraints& constraints) {
  Size size = child_ ? child_->layout(constraints) : constraints.smallest();
  if (child_) child_->setOffset({0, 0});
  setSize(size);
  return size;
}

void ComponentElement::paint(cairo_t* cr, Offset origin) {
  if (child_) child_->paint(cr, origin + child_->offset());
}

bool ComponentElement::hitTest(Offset position, HitTestResult& result) {
  return child_ && child_->hitTest(position - child_->offset(), result);
}

}  // namespace tk
