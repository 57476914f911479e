// Element lifecycle and child reconciliation.
#include "toolkit/widgets/element.h"

#include <cassert>
#include <map>
#include <string>

#include "toolkit/widgets/build_owner.h"

namespace tk {

// Takes an element from initial through active to defunct, and matches existing children to new
// widgets. markNeedsBuild() sets the dirty flag and queues the element with its owner;
// forceRebuild() clears both and calls performRebuild(), from which subclasses reach updateChild()
// or updateChildren(). Unmounting goes through the children first and has to come before
// destruction.
Element::~Element() {
  assert(lifecycle_ != Lifecycle::active && "an element is unmounted before it is destroyed");
}

void Element::mount(Element* parent) {
  assert(lifecycle_ == Lifecycle::initial && "an element is mounted once");
  parent_ = parent;
  // A root has no parent to take the owner from: BuildOwner::mountRoot sets it before calling
  // mount.
  if (parent) owner_ = parent->owner_;
  assert(owner_ && "a tree's root is mounted by its build owner");
  depth_ = parent ? parent->depth_ + 1 : 0;
  lifecycle_ = Lifecycle::active;
}

void Element::update(WidgetPtr widget) {
  assert(Widget::canUpdate(*widget_, *widget) && "update() needs a widget of the same type and key");
  widget_ = std::move(widget);
}

void Element::unmount() {
  assert(lifecycle_ == Lifecycle::active && "an element is unmounted once");
  visitChildren([](Element& child) { child.unmount(); });
  // Out of the owner's set before anyone can free it: the build pass under way never reaches it.
  owner_->unmounted(*this);
  lifecycle_ = Lifecycle::defunct;
}

void Element::markNeedsBuild() {
  // Elements start out dirty, so a request made between mounting and the first build queues
  // nothing; that build covers it.
  if (lifecycle_ != Lifecycle::active || dirty_) return;
  dirty_ = true;
  owner_->scheduleBuild(*this);
}

void Element::rebuild() {
  if (lifecycle_ != Lifecycle::active || !dirty_) return;
  forceRebuild();
}

void Element::forceRebuild() {
  // A rebuild that its parent caused also satisfies a pending request of its own.
  dirty_ = false;
  owner_->forget(*this);
  performRebuild();
}

Size Element::layout(const BoxConstraints& constraints) {
  size_ = constraints.smallest();
  return size_;
}

void Element::paint(cairo_t*, Offset) {}

void Element::collectDamage(Offset origin, std::vector<Rect>& damage) {
  visitChildren([&](Element& child) { child.collectDamage(origin + child.offset(), damage); });
}

bool Element::hitTest(Offset, HitTestResult&) {
  return false;
}

Offset Element::globalOffset() const {
  Offset at = offset_;
  // Each offset is relative to the parent: (4, 2) inside a parent at (10, 20) under a root at (0,
  // 0) gives (14, 22).
  for (Element* e = parent_; e; e = e->parent_) at = at + e->offset_;
  return at;
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const WidgetPtr& widget) {
  if (!widget) {
    if (child) child->unmount();
    return nullptr;
  }
  if (child) {
    // The very same widget object brings no new configuration, so the subtree is left alone;
    // rebuilds it has requested itself stay queued.
    if (child->widget_ == widget) return child;
    if (Widget::canUpdate(*child->widget_, *widget)) {
      child->update(widget);
      return child;
    }
    child->unmount();
  }
  auto created = widget->createElement(widget);
  created->mount(this);
  return created;
}

std::vector<std::unique_ptr<Element>> Element::updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                              const std::vector<WidgetPtr>& widgets) {
  // Keyed old children can move; unkeyed ones are matched in order.
  std::map<std::string, std::unique_ptr<Element>> keyed;
  std::vector<std::unique_ptr<Element>> unkeyed;
  for (auto& child : old) {
    if (!child->widget().key().empty())
      keyed[child->widget().key().value()] = std::move(child);
    else
      unkeyed.push_back(std::move(child));
  }
  std::vector<std::unique_ptr<Element>> result;
  std::size_t next_unkeyed = 0;
  for (const auto& widget : widgets) {
    std::unique_ptr<Element> candidate;
    if (!widget->key().empty()) {
      auto found = keyed.find(widget->key().value());
      if (found != keyed.end()) {
        candidate = std::move(found->second);
        keyed.erase(found);
      }
    } else if (next_unkeyed < unkeyed.size()) {
      // Taken by position alone; updateChild() then decides whether it fits. With old children A,
      // B of different types and only a B widget now, A's element is paired with it and replaced,
      // and the old B is unmounted below.
      candidate = std::move(unkeyed[next_unkeyed++]);
    }
    result.push_back(updateChild(std::move(candidate), widget));
  }
  // Only unclaimed children remain here. Claimed keyed ones were erased from the map, since a
  // moved-from entry would be a null pointer in this loop.
  for (auto& [key, child] : keyed) child->unmount();
  for (; next_unkeyed < unkeyed.size(); ++next_unkeyed) unkeyed[next_unkeyed]->unmount();
  return result;
}

}  // namespace tk
