// Elements: the live tree that keeps state and geometry across rebuilds, one for each widget shown.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/foundation/geometry.h"
#include "toolkit/widgets/widget.h"

namespace tk {

class BuildOwner;
class HitTestResult;

class Element {
 public:
  explicit Element(WidgetPtr widget) : widget_(std::move(widget)) {}
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element();

  const Widget& widget() const { return *widget_; }
  const WidgetPtr& widgetPtr() const { return widget_; }
  Element* parent() const { return parent_; }
  int depth() const { return depth_; }
  bool mounted() const { return lifecycle_ == Lifecycle::active; }
  // The owner that rebuilds this element's tree, taken from the parent at mount.
  BuildOwner* owner() const { return owner_; }

  // Mounts under `parent`; the root of a tree is mounted by its BuildOwner.
  virtual void mount(Element* parent);
  virtual void update(WidgetPtr widget);
  virtual void unmount();
  virtual void visitChildren(const std::function<void(Element&)>& visitor) { (void)visitor; }

  // Schedules a rebuild of this element with its owner.
  void markNeedsBuild();
  bool dirty() const { return dirty_; }
  // Rebuilds now if mounted and dirty.
  void rebuild();
  // Rebuilds now, dirty or not (a parent handed over a new widget).
  void forceRebuild();

  // Lays out within `constraints`; returns and keeps the size.
  virtual Size layout(const BoxConstraints& constraints);
  // Paints at `origin`, the element's top left in the painter's coordinates.
  virtual void paint(cairo_t* cr, Offset origin);
  // After layout, before painting: adds to `damage` the view rectangles whose painting changes in this frame
  // for the element painted at `origin`, and remembers where it will be painted.
  virtual void collectDamage(Offset origin, std::vector<Rect>& damage);
  // `position` is relative to this element's top left; adds hit targets deepest first.
  virtual bool hitTest(Offset position, HitTestResult& result);

  Size size() const { return size_; }
  // Top left relative to the parent's top left, as placed by the parent's layout.
  Offset offset() const { return offset_; }
  void setOffset(Offset offset) { offset_ = offset; }
  // Top left in the view's coordinates (layout position; drawing-only moves are not counted).
  Offset globalOffset() const;

  template <class W>
  const W* findAncestorWidget() const {
    for (Element* e = parent_; e; e = e->parent_)
      if (auto* found = dynamic_cast<const W*>(&e->widget())) return found;
    return nullptr;
  }

 protected:
  virtual void performRebuild() {}
  // Reuses, replaces, creates or removes one child so that it shows `widget` (null removes).
  std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const WidgetPtr& widget);
  // The same for a list: keyed children match by key, the rest by type in order.
  std::vector<std::unique_ptr<Element>> updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                       const std::vector<WidgetPtr>& widgets);
  void setSize(Size size) { size_ = size; }

 private:
  friend class BuildOwner;
  // Mounted once, updated with each new widget that canUpdate, unmounted once. A defunct element is never
  // mounted again and never rebuilt.
  enum class Lifecycle { initial, active, defunct };

  WidgetPtr widget_;
  Element* parent_ = nullptr;
  BuildOwner* owner_ = nullptr;
  int depth_ = 0;
  Lifecycle lifecycle_ = Lifecycle::initial;
  bool dirty_ = true;
  std::uint64_t build_order_ = 0;  // when it was last scheduled, kept by the owner
  Size size_;
  Offset offset_;
};

// What a widget's build sees of its place in the tree.
using BuildContext = Element;

}  // namespace tk
