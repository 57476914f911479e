// The cursor goes to the host only when it changes, so resting and moving within a link costs no host call.
#include "toolkit/widgets/pointer_router.h"

#include <utility>

#include "toolkit/host/host.h"
#include "toolkit/widgets/tap_target.h"

namespace tk {

namespace {

// The innermost tap target under `position`, if any.
Element* tapTargetAt(Element* root, Offset position) {
  // The path lists the deepest element first, so the first tap target met in the loop is the
  // innermost one. A missing root or a miss gives null.
  HitTestResult result;
  if (!root || !root->hitTest(position, result)) return nullptr;
  for (Element* element : result.path())
    if (tapTargetOf(*element)) return element;
  return nullptr;
}

bool contains(const Element& element, Offset position) {
  // Uses the element's place and size as they are now, so a release is judged against where the
  // target has moved since the press.
  const Offset origin = element.globalOffset();
  return Rect{origin.x, origin.y, element.size().width, element.size().height}.contains(position);
}

}  // namespace

// One hit test answers two separate questions: the innermost tap target and the innermost cursor
// target, which may be different elements. Only a change of the first is returned, since a new
// cursor needs no painting.
bool PointerRouter::updateHover(Element* root) {
  Element* hovered = nullptr;
  MouseCursor cursor = MouseCursor::basic;
  HitTestResult result;
  // With no root, no position or a miss, the defaults above stand: nothing is hovered and the
  // basic cursor returns.
  if (root && position_ && root->hitTest(*position_, result)) {
    bool cursor_found = false;
    for (Element* element : result.path()) {
      if (!hovered && tapTargetOf(*element)) hovered = element;
      if (auto* target = dynamic_cast<const CursorTarget*>(&element->widget()); target && !cursor_found) {
        cursor = target->cursor();
        cursor_found = true;
      }
    }
  }
  if (cursor != cursor_) {
    cursor_ = cursor;
    if (hasHost())
      host().set_cursor(host().host, cursor == MouseCursor::click ? TB_CURSOR_POINTER : TB_CURSOR_DEFAULT);
  }
  if (hovered == hovered_) return false;
  hovered_ = hovered;
  return true;
}

void PointerRouter::route(const TbPointerEvent& event, Element* root) {
  const Offset position{event.x, event.y};
  switch (event.phase) {
    case TB_POINTER_DOWN: {
      // Other buttons leave a held press as it is.
      if (event.button != 1) return;
      if (pressed_) {
        if (auto& on_cancel = tapTargetOf(*pressed_)->callbacks().on_cancel) on_cancel();
      }
      pressed_ = tapTargetAt(root, position);
      if (!pressed_) return;
      if (tapTargetOf(*pressed_)->trigger() == TapTrigger::press) {
        // Struck now: the press is spent, so its release finds no target.
        auto on_tap = tapTargetOf(*std::exchange(pressed_, nullptr))->callbacks().on_tap;
        // `on_tap` is a copy and `pressed_` is already null, so a handler that rebuilds the tree
        // cannot destroy the function it is running in.
        if (on_tap) on_tap();
        return;
      }
      if (auto& on_down = tapTargetOf(*pressed_)->callbacks().on_down)
        on_down(position - pressed_->globalOffset());
      return;
    }
    case TB_POINTER_UP: {
      if (event.button != 1 || !pressed_) return;
      Element* target = std::exchange(pressed_, nullptr);
      // Copies: a handler may rebuild and so replace the widget that holds them.
      auto callbacks = tapTargetOf(*target)->callbacks();
      // Only the place of release counts: a pointer that left the target and came back still taps.
      if (contains(*target, position)) {
        if (callbacks.on_tap) callbacks.on_tap();
      } else if (callbacks.on_cancel) {
        callbacks.on_cancel();
      }
      return;
    }
    case TB_POINTER_CANCEL: {
      if (!pressed_) return;
      auto callbacks = tapTargetOf(*std::exchange(pressed_, nullptr))->callbacks();
      if (callbacks.on_cancel) callbacks.on_cancel();
      return;
    }
    // Moves never end a press. Hover is followed through moveTo() and updateHover().
    case TB_POINTER_MOVE:
      return;
  }
}

// Both pointers are plain and own nothing, so an element that leaves must be dropped here or they
// would dangle. No callback runs.
void PointerRouter::forget(const Element& element) {
  if (pressed_ == &element) pressed_ = nullptr;
  if (hovered_ == &element) hovered_ = nullptr;
}

}  // namespace tk
