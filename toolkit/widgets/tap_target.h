// What a widget that takes taps declares, for the pointer router and the focus manager to find it.
#pragma once

#include <functional>

#include "toolkit/foundation/geometry.h"
#include "toolkit/widgets/framework.h"

namespace tk {

// Whether a target takes the keyboard focus (Tab moves it; Space or Enter taps the focused target).
enum class Focusable { no, yes, autofocus };

// When a pointer taps: on release inside the target (buttons), or as it goes down (a struck instrument,
// whose release then does nothing more). Keys tap on press either way.
enum class TapTrigger { release, press };

struct TapCallbacks {
  std::function<void(Offset local)> on_down{};  // the press began here
  std::function<void()> on_tap{};               // released inside
  std::function<void()> on_cancel{};            // released outside, or the press was taken away
};

class TapTarget {
 public:
  virtual const TapCallbacks& callbacks() const = 0;
  virtual Focusable focusable() const = 0;
  virtual TapTrigger trigger() const = 0;

 protected:
  ~TapTarget() = default;
};

// The tap target that `element` shows, if its widget is one.
inline const TapTarget* tapTargetOf(const Element& element) {
  return dynamic_cast<const TapTarget*>(&element.widget());
}

}  // namespace tk
