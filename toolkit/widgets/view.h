// The view a tree is shown in, as the widgets in it see it. The binding is that view; widgets reach it
// through the tree (ViewScope), so nothing below the binding names it.
#pragma once

#include "toolkit/foundation/geometry.h"

namespace tk {

class FocusManager;
class FrameScheduler;
class PointerRouter;

class View {
 public:
  // The frames: the tickers' frame source, the frame time, requests for a frame.
  virtual FrameScheduler& frames() = 0;
  // Where the keyboard focus is, and whether its ring shows.
  virtual const FocusManager& focus() const = 0;
  // The tap targets under the resting pointer and held down by it.
  virtual const PointerRouter& pointer() const = 0;
  // Pointer presses and key presses so far: a tooltip hides at the next one.
  virtual long presses() const = 0;
  // An element that was painted leaves the view: its rectangle is repainted in the next frame.
  virtual void addDamage(Rect rect) = 0;

 protected:
  ~View() = default;
};

}  // namespace tk
