// The element tree: widgets describe, elements keep state and geometry across rebuilds.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "toolkit/foundation/geometry.h"

namespace tk {

// Identifies a widget among its siblings across rebuilds; empty means "match by type and position".
class Key {
 public:
  Key() = default;
  explicit Key(std::string value) : value_(std::move(value)) {}
  bool empty() const { return value_.empty(); }
  const std::string& value() const { return value_; }
  bool operator==(const Key&) const = default;

 private:
  std::string value_;
};

class Element;
using BuildContext = Element;
class BuildOwner;
class HitTestResult;

class Widget {
 public:
  explicit Widget(Key key = {}) : key_(std::move(key)) {}
  virtual ~Widget() = default;

  const Key& key() const { return key_; }
  virtual std::unique_ptr<Element> createElement(std::shared_ptr<const Widget> self) const = 0;

  // An element can take a new widget when both are of one type and carry the same key.
  static bool canUpdate(const Widget& a, const Widget& b) {
    return typeid(a) == typeid(b) && a.key() == b.key();
  }

 private:
  Key key_;
};

using WidgetPtr = std::shared_ptr<const Widget>;

template <class W, class... Args>
WidgetPtr make(Args&&... args) {
  return std::make_shared<const W>(std::forward<Args>(args)...);
}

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
  // Lifecycle: mount once, update with each new widget that canUpdate, unmount once.
  // A defunct element is never mounted again and never rebuilt.
  enum class Lifecycle { initial, active, defunct };
  Lifecycle lifecycle() const { return lifecycle_; }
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

  template <class E>
  E* findAncestor() const {
    for (Element* e = parent_; e; e = e->parent_)
      if (auto* found = dynamic_cast<E*>(e)) return found;
    return nullptr;
  }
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

// The entries a hit collected, deepest first.
class HitTestResult {
 public:
  void add(Element* element) { path_.push_back(element); }
  const std::vector<Element*>& path() const { return path_; }

 private:
  std::vector<Element*> path_;
};

// A widget made of other widgets, without state.
class StatelessWidget : public Widget {
 public:
  using Widget::Widget;
  virtual WidgetPtr build(BuildContext& context) const = 0;
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

// An element with one built child (stateless and stateful widgets).
class ComponentElement : public Element {
 public:
  using Element::Element;
  void mount(Element* parent) override;
  void update(WidgetPtr widget) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& visitor) override;
  Size layout(const BoxConstraints& constraints) override;
  void paint(cairo_t* cr, Offset origin) override;
  bool hitTest(Offset position, HitTestResult& result) override;

 protected:
  virtual WidgetPtr build() = 0;
  void performRebuild() override;

 private:
  std::unique_ptr<Element> child_;
};

class StatefulElement;

// The mutable half of a StatefulWidget; it lives as long as its element.
class State {
 public:
  virtual ~State() = default;

  // Runs once, before the first build.
  virtual void setUp() {}
  // Runs when the parent rebuilt with a new widget for this state.
  virtual void didUpdateWidget(const Widget& old_widget) { (void)old_widget; }
  virtual void dispose() {}
  virtual WidgetPtr build(BuildContext& context) = 0;

  bool mounted() const { return element_ != nullptr; }
  BuildContext& context() const;

 protected:
  // The single step that changes state: applies `change`, then schedules a rebuild.
  void setState(const std::function<void()>& change);
  const Widget& baseWidget() const { return *widget_; }

  // Wraps `callback` so that it runs only while this state is mounted; safe to call after it is gone,
  // for answers that arrive late.
  template <class F>
  auto whileMounted(F callback) const {
    return [alive = std::weak_ptr<const State*>(alive_), callback](auto&&... args) mutable {
      if (auto state = alive.lock(); state && (*state)->mounted())
        callback(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  friend class StatefulElement;
  StatefulElement* element_ = nullptr;
  WidgetPtr widget_;
  std::shared_ptr<const State*> alive_ = std::make_shared<const State*>(this);
};

// A State whose widget is of type W.
template <class W>
class StateOf : public State {
 protected:
  const W& widget() const { return static_cast<const W&>(baseWidget()); }
};

class StatefulWidget : public Widget {
 public:
  using Widget::Widget;
  virtual std::unique_ptr<State> createState() const = 0;
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

class StatefulElement : public ComponentElement {
 public:
  explicit StatefulElement(WidgetPtr widget);
  void mount(Element* parent) override;
  void update(WidgetPtr widget) override;
  void unmount() override;
  State& state() const { return *state_; }

 protected:
  WidgetPtr build() override;

 private:
  std::unique_ptr<State> state_;
};

// A stateless widget whose build is a function, for inline use.
class Builder : public StatelessWidget {
 public:
  explicit Builder(std::function<WidgetPtr(BuildContext&)> builder, Key key = {})
      : StatelessWidget(std::move(key)), builder_(std::move(builder)) {}
  WidgetPtr build(BuildContext& context) const override { return builder_(context); }

 private:
  std::function<WidgetPtr(BuildContext&)> builder_;
};

// Finds the State of type S above `context`.
template <class S>
S* findAncestorState(const BuildContext& context) {
  for (Element* e = context.parent(); e; e = e->parent())
    if (auto* stateful = dynamic_cast<StatefulElement*>(e))
      if (auto* state = dynamic_cast<S*>(&stateful->state())) return state;
  return nullptr;
}

}  // namespace tk
