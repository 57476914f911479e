// Pointer input: a press goes to the innermost tap target under it, and the resting pointer's target and
// cursor are kept for hover feedback.
#pragma once

#include <optional>

#include "tokbell_engine/tb_library.h"
#include "toolkit/foundation/geometry.h"
#include "toolkit/widgets/framework.h"

namespace tk {

enum class MouseCursor { basic, click };

// A widget that gives the pointer a look over its area, such as the hand over a link.
class CursorTarget {
 public:
  virtual MouseCursor cursor() const = 0;

 protected:
  ~CursorTarget() = default;
};

class PointerRouter {
 public:
  // The pointer moved to `position` in view coordinates; nullopt when it left the view.
  void moveTo(std::optional<Offset> position) { position_ = position; }
  // Hit-tests the last position again (the tree below a resting pointer may have changed). Returns true when
  // the hovered target changed, so the frame must be painted again.
  bool updateHover(Element* root);
  // Delivers a press, release or cancel of the primary button to the targets' callbacks.
  void route(const TbPointerEvent& event, Element* root);
  // Called for elements that leave the tree.
  void forget(const Element& element);

  // The tap target under the resting pointer, and the one held down by it, if any.
  Element* hovered() const { return hovered_; }
  Element* pressed() const { return pressed_; }
  MouseCursor cursor() const { return cursor_; }

 private:
  std::optional<Offset> position_;
  Element* hovered_ = nullptr;
  Element* pressed_ = nullptr;  // the target that took the current press
  MouseCursor cursor_ = MouseCursor::basic;
};

}  // namespace tk
