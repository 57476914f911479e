// What the pointer rests on: the innermost tap region (for hover layers) and the cursor it asks for.
#pragma once

#include <optional>

#include "toolkit/foundation/geometry.h"
#include "toolkit/gestures/mouse_region.h"
#include "toolkit/widgets/framework.h"

namespace tk {

class HoverTracker {
 public:
  // The pointer moved to `position` in view coordinates; nullopt when it left the view.
  void moveTo(std::optional<Offset> position) { position_ = position; }
  // Hit-tests the last position again (the tree below a resting pointer may have changed). Returns true when
  // the hovered region changed, so the frame must be painted again.
  bool update(Element* root);
  // Called by elements that go away.
  void forget(const Element* element);

  Element* hovered() const { return hovered_; }
  MouseCursor cursor() const { return cursor_; }

 private:
  std::optional<Offset> position_;
  Element* hovered_ = nullptr;
  MouseCursor cursor_ = MouseCursor::basic;
};

}  // namespace tk
