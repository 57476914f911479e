// The mutable half of a stateful widget: it lives as long as its element and rebuilds it on change.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "toolkit/widgets/element.h"
#include "toolkit/widgets/widget.h"

namespace tk {

class StatefulElement;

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

}  // namespace tk
