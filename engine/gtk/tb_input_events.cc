// The rules for which GDK events reach the library, kept apart from the widget so they can be tested alone.
#include "engine/gtk/tb_input_events.h"

namespace tb {

// Just these three modifiers are passed on; other state bits, such as Caps Lock or held mouse
// buttons, are ignored. Shift with Control gives TB_MODIFIER_SHIFT | TB_MODIFIER_CONTROL.
uint32_t modifiersOf(guint state) {
  uint32_t modifiers = 0;
  if (state & GDK_SHIFT_MASK) modifiers |= TB_MODIFIER_SHIFT;
  if (state & GDK_CONTROL_MASK) modifiers |= TB_MODIFIER_CONTROL;
  if (state & GDK_MOD1_MASK) modifiers |= TB_MODIFIER_ALT;
  return modifiers;
}

std::optional<TbPointerEvent> PointerTracker::press(const GdkEventButton& event) {
  // GDK follows the second press of a double click with a GDK_2BUTTON_PRESS: the library sees presses only.
  if (event.type != GDK_BUTTON_PRESS || pressed_button_ != 0) return std::nullopt;
  pressed_button_ = static_cast<int>(event.button);
  last_x_ = event.x;
  last_y_ = event.y;
  return TbPointerEvent{TB_POINTER_DOWN, event.x, event.y, pressed_button_};
}

std::optional<TbPointerEvent> PointerTracker::release(const GdkEventButton& event) {
  // With button 1 down, pressing and releasing button 3 gives nothing; the gesture ends when
  // button 1 comes up.
  if (pressed_button_ == 0 || static_cast<int>(event.button) != pressed_button_) return std::nullopt;
  // Saved before the reset, because the event still has to name the button that was released.
  const int button = pressed_button_;
  pressed_button_ = 0;
  last_x_ = event.x;
  last_y_ = event.y;
  return TbPointerEvent{TB_POINTER_UP, event.x, event.y, button};
}

TbPointerEvent PointerTracker::motion(const GdkEventMotion& event) {
  last_x_ = event.x;
  last_y_ = event.y;
  return TbPointerEvent{TB_POINTER_MOVE, event.x, event.y, pressed_button_};
}

std::optional<TbPointerEvent> PointerTracker::leave(const GdkEventCrossing& event) {
  if (pressed_button_ != 0) return std::nullopt;
  last_x_ = event.x;
  last_y_ = event.y;
  // Button 0 marks the end of hovering, while the cancel from grabBroken carries the button whose
  // press was lost.
  return TbPointerEvent{TB_POINTER_CANCEL, event.x, event.y, 0};
}

std::optional<TbPointerEvent> PointerTracker::grabBroken() {
  if (pressed_button_ == 0) return std::nullopt;
  const int button = pressed_button_;
  pressed_button_ = 0;
  // A broken grab brings no coordinates, so the last position seen by the other methods stands in.
  return TbPointerEvent{TB_POINTER_CANCEL, last_x_, last_y_, button};
}

TbKeyEvent KeyTracker::press(const GdkEventKey& event) {
  // insert reports false when the key is already in the set. Two presses without a release between
  // them give repeat 0, then 1.
  const bool repeat = !down_.insert(event.hardware_keycode).second;
  return TbKeyEvent{TB_KEY_DOWN, event.keyval, modifiersOf(event.state), repeat ? 1 : 0};
}

TbKeyEvent KeyTracker::release(const GdkEventKey& event) {
  // Erasing a key that clear() has already forgotten does nothing, and the key-up is still
  // reported.
  down_.erase(event.hardware_keycode);
  return TbKeyEvent{TB_KEY_UP, event.keyval, modifiersOf(event.state), 0};
}

}  // namespace tb
