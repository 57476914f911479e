// Rebuilds taken one at a time from a set that unmounting keeps current.
#include "toolkit/widgets/build_owner.h"

#include "toolkit/widgets/framework.h"

namespace tk {

bool BuildOwner::ShallowestFirst::operator()(const Element* a, const Element* b) const {
  if (a->depth() != b->depth()) return a->depth() < b->depth();
  return a->build_order_ < b->build_order_;
}

void BuildOwner::mountRoot(Element& root) {
  root.owner_ = this;
  root.mount(nullptr);
}

void BuildOwner::scheduleBuild(Element& element) {
  // The order is part of the set's key: it may change only while the element is outside the set.
  if (dirty_.contains(&element)) return;
  element.build_order_ = next_order_++;
  dirty_.insert(&element);
  on_build_scheduled_();
}

void BuildOwner::forget(Element& element) {
  dirty_.erase(&element);
}

void BuildOwner::unmounted(Element& element) {
  dirty_.erase(&element);
  on_unmount_(element);
}

void BuildOwner::buildDirtyElements() {
  while (!dirty_.empty()) {
    Element* element = *dirty_.begin();
    dirty_.erase(dirty_.begin());
    element->rebuild();
  }
}

}  // namespace tk
