// GDK's pointer and key events as the library's events: which ones count, and the state that decides it.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <set>

#include "tokbell_engine/tb_library.h"

namespace tb {

// The library's modifier bits for a GDK state.
uint32_t modifiersOf(guint state);

// One pointer: the first button pressed owns the gesture until it is released, the press is taken away or the
// pointer leaves without a button down.
class PointerTracker {
 public:
  // A press; GDK's synthesized double and triple clicks (and presses of a second button) give nothing.
  std::optional<TbPointerEvent> press(const GdkEventButton& event);
  // The release of the button that owns the gesture; other releases give nothing.
  std::optional<TbPointerEvent> release(const GdkEventButton& event);
  // Every motion, with the owning button (0 while hovering).
  TbPointerEvent motion(const GdkEventMotion& event);
  // Leaving the view ends hovering; during a press the implicit grab still brings the release, so nothing.
  std::optional<TbPointerEvent> leave(const GdkEventCrossing& event);
  // Another client or widget took the pointer: the press in progress is cancelled.
  std::optional<TbPointerEvent> grabBroken();

 private:
  int pressed_button_ = 0;  // 0 when no press is in progress
  double last_x_ = 0;       // where the pointer was last seen, for a cancel without coordinates
  double last_y_ = 0;
};

// Keys held down, so that a press of a key already down counts as a repeat.
class KeyTracker {
 public:
  TbKeyEvent press(const GdkEventKey& event);
  TbKeyEvent release(const GdkEventKey& event);
  // Releases that happen while the view has no focus never arrive: forget every key then.
  void clear() { down_.clear(); }

 private:
  // Tracked by hardware key, since the keyval of a held key changes with Shift or the layout.
  std::set<guint16> down_;
};

}  // namespace tb
