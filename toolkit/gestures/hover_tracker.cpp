// The cursor goes to the host only when it changes, so resting and moving within a link costs no host call.
#include "toolkit/gestures/hover_tracker.h"

#include "toolkit/binding/host.h"
#include "toolkit/gestures/tap_region.h"

namespace tk {

bool HoverTracker::update(Element* root) {
  Element* hovered = nullptr;
  MouseCursor cursor = MouseCursor::basic;
  HitTestResult result;
  if (root && position_ && root->hitTest(*position_, result)) {
    bool cursor_found = false;
    for (Element* element : result.path()) {
      if (!hovered && dynamic_cast<const TapRegion*>(&element->widget())) hovered = element;
      if (auto* region = dynamic_cast<const MouseRegion*>(&element->widget()); region && !cursor_found) {
        cursor = region->cursor();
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

void HoverTracker::forget(const Element* element) {
  if (hovered_ == element) hovered_ = nullptr;
}

}  // namespace tk
