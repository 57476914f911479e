// Widgets: immutable descriptions of part of the screen, shared between rebuilds.
#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

#include "toolkit/widgets/key.h"

namespace tk {

class Element;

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

}  // namespace tk
