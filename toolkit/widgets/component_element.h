// The element of widgets made of other widgets: it builds one child and lays out, paints and hit-tests
// as that child does.
#pragma once

#include <functional>
#include <memory>

#include "toolkit/widgets/element.h"

namespace tk {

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
  // Runs once mounted, before the first build.
  virtual void willFirstBuild() {}
  // Runs once the element holds its new widget, before the rebuild that follows; `old` is the one it held.
  virtual void widgetUpdated(const Widget& old) { (void)old; }
  void performRebuild() override;

 private:
  std::unique_ptr<Element> child_;
};

}  // namespace tk
