// Widgets that lay out, paint and hit-test themselves; their element keeps the children and geometry.
#pragma once

#include <vector>

#include "toolkit/widgets/framework.h"

namespace tk {

class RenderElement;

// How far antialiasing and glyph ink may reach past an element's rectangle, in logical pixels.
inline constexpr double kPaintOverflow = 2;

class RenderWidget : public Widget {
 public:
  using Widget::Widget;

  virtual std::vector<WidgetPtr> children() const { return {}; }
  // Lays out the children (RenderElement::layoutChild, placeChild) and gives this widget's size.
  // The default fits a single child, or takes the smallest size when there is none.
  virtual Size layout(RenderElement& self, const BoxConstraints& constraints) const;
  // Paints this widget, then (by default) its children at their places.
  virtual void paint(RenderElement& self, cairo_t* cr, Offset origin) const;
  // Whether paint() draws something of its own besides the children: its rectangle is repainted, where it
  // was and where it is, whenever it changes. Layout widgets, childless or not, draw nothing themselves.
  virtual bool paintsItself() const { return false; }
  // Whether this widget, taking the place of `old` (of the same type) with the same layout and state, paints
  // exactly what `old` painted of its own; then a rebuild repaints nothing for it. The default assumes not.
  virtual bool paintsLike(const RenderWidget& old) const {
    (void)old;
    return false;
  }
  // The part of the view's state (hover, press, focus ring) its painting shows; a change repaints it.
  virtual int paintedState(const RenderElement& self) const {
    (void)self;
    return 0;
  }
  // How far paint() moves the drawing of the children from their laid-out places.
  virtual Offset childPaintShift() const { return {}; }
  // True when the widget itself is a hit target at `position` (children are tested first).
  virtual bool hitSelf(const RenderElement& self, Offset position) const {
    (void)self;
    (void)position;
    return false;
  }

  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

class RenderElement : public Element {
 public:
  using Element::Element;
  const RenderWidget& renderWidget() const { return static_cast<const RenderWidget&>(widget()); }

  void mount(Element* parent) override;
  void update(WidgetPtr widget) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& visitor) override;
  Size layout(const BoxConstraints& constraints) override;
  void paint(cairo_t* cr, Offset origin) override;
  void collectDamage(Offset origin, std::vector<Rect>& damage) override;
  bool hitTest(Offset position, HitTestResult& result) override;

  std::size_t childCount() const { return children_.size(); }
  Element& child(std::size_t index) const { return *children_[index]; }
  Size layoutChild(std::size_t index, const BoxConstraints& constraints) {
    return children_[index]->layout(constraints);
  }
  void placeChild(std::size_t index, Offset offset) { children_[index]->setOffset(offset); }
  // Paints every child at its place.
  void paintChildren(cairo_t* cr, Offset origin);

 protected:
  // Adds this element's rectangle where its painting changes (it appeared, moved, changed, or `repaint`
  // says so), and remembers where it is painted.
  void damageOwnPainting(Offset origin, bool repaint, std::vector<Rect>& damage);
  // An element that keeps its descendants' painting itself (a raster) hears that one of them, painted
  // before, has left; the view's damage is its own.
  virtual bool keepsDescendantsPainting() const { return false; }
  virtual void descendantPaintingRemoved() {}

 private:
  void syncChildren();
  bool paintsItself() const { return renderWidget().paintsItself(); }
  std::vector<std::unique_ptr<Element>> children_;
  // Where and how it was painted last, for the damage of the next frame.
  bool changed_ = true;  // a new widget that paints differently since then
  bool painted_ = false;
  Rect painted_rect_;
  int painted_state_ = 0;
};

}  // namespace tk
