// Which GDK events reach the library, and as what.
#include "engine/gtk/tb_input_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace tb {
namespace {

// Every field not set here stays zero, so a tracker under test can rely only on type, button and
// position. The type is what separates a real press from the extra events GDK adds for double and
// triple clicks.
GdkEventButton button(GdkEventType type, guint number, double x, double y) {
  GdkEventButton event{};
  event.type = type;
  event.button = number;
  event.x = x;
  event.y = y;
  return event;
}

// The state mask stays zero, so the event does not say which button is held. The "button 1"
// expected of a move during a press must therefore come from what the tracker remembered of that
// press.
GdkEventMotion motion(double x, double y) {
  GdkEventMotion event{};
  event.type = GDK_MOTION_NOTIFY;
  event.x = x;
  event.y = y;
  return event;
}

// The zeroed mode and detail read as GDK_CROSSING_NORMAL and GDK_NOTIFY_ANCESTOR, an ordinary
// leave rather than one caused by a grab.
GdkEventCrossing leave(double x, double y) {
  GdkEventCrossing event{};
  event.type = GDK_LEAVE_NOTIFY;
  event.x = x;
  event.y = y;
  return event;
}

GdkEventKey key(GdkEventType type, guint keyval, guint16 hardware_keycode, guint state = 0) {
  GdkEventKey event{};
  event.type = type;
  event.keyval = keyval;
  event.hardware_keycode = hardware_keycode;
  event.state = state;
  return event;
}

// Turns an event into one comparable string. The phase is used as an index, so kPhases must keep
// the order of the library's phase values, counted from zero. Coordinates are cut to whole
// numbers, so the tables use whole ones: -1, 8 gives "cancel -1,8 button 0".
std::string describe(const std::optional<TbPointerEvent>& event) {
  if (!event) return "nothing";
  static const char* const kPhases[] = {"down", "move", "up", "cancel"};
  return std::string(kPhases[event->phase]) + " " + std::to_string(static_cast<int>(event->x)) + "," +
         std::to_string(static_cast<int>(event->y)) + " button " + std::to_string(event->button);
}

// One GDK event for the tracker, and what the library should see of it.
struct Step {
  enum Kind { press, double_press, triple_press, release, move, leave_view, grab_broken } kind;
  guint button = 1;
  double x = 0, y = 0;
  // Has no default, so each step must spell it out; a null pointer here could not be compared with
  // the described string.
  const char* expected;
};

// Sends the step to the tracker method for its kind. All three press kinds go through press() and
// differ only in the GDK type, so it is the tracker that must drop the extra ones.
std::optional<TbPointerEvent> feed(PointerTracker& tracker, const Step& step) {
  switch (step.kind) {
    case Step::press:
      return tracker.press(button(GDK_BUTTON_PRESS, step.button, step.x, step.y));
    case Step::double_press:
      return tracker.press(button(GDK_2BUTTON_PRESS, step.button, step.x, step.y));
    case Step::triple_press:
      return tracker.press(button(GDK_3BUTTON_PRESS, step.button, step.x, step.y));
    case Step::release:
      return tracker.release(button(GDK_BUTTON_RELEASE, step.button, step.x, step.y));
    case Step::move:
      return tracker.motion(motion(step.x, step.y));
    case Step::leave_view:
      return tracker.leave(leave(step.x, step.y));
    // Takes no position, so the step's own 0,0 is unused; the expected "cancel 9,9" can only come
    // from the last motion.
    case Step::grab_broken:
      return tracker.grabBroken();
  }
  return std::nullopt;
}

struct Sequence {
  const char* label;
  std::vector<Step> steps;
};

// Checks each pointer sequence step by step against what the library must receive.
TEST(PointerTracker, DeliversOneGestureAtATime) {
  // Each step reads kind, button, x, y, expected. For moves and leaves the button is only a filler
  // that feed() drops, which is why a hover step written with 1 expects "button 0".
  const std::vector<Sequence> sequences{
      {"click",
       {{Step::press, 1, 10, 20, "down 10,20 button 1"}, {Step::release, 1, 11, 21, "up 11,21 button 1"}}},
      {"double click: GDK's extra 2BUTTON event is no press",
       {{Step::press, 1, 5, 5, "down 5,5 button 1"},
        {Step::release, 1, 5, 5, "up 5,5 button 1"},
        {Step::press, 1, 5, 5, "down 5,5 button 1"},
        {Step::double_press, 1, 5, 5, "nothing"},
        {Step::release, 1, 5, 5, "up 5,5 button 1"}}},
      {"triple click",
       {{Step::press, 1, 1, 1, "down 1,1 button 1"}, {Step::triple_press, 1, 1, 1, "nothing"}}},
      {"a double-click event after the press was taken away is no press either",
       {{Step::press, 1, 6, 6, "down 6,6 button 1"},
        {Step::grab_broken, 1, 0, 0, "cancel 6,6 button 1"},
        {Step::double_press, 1, 6, 6, "nothing"}}},
      {"second button during a press is ignored, and so is its release",
       {{Step::press, 1, 0, 0, "down 0,0 button 1"},
        {Step::press, 3, 0, 0, "nothing"},
        {Step::release, 3, 0, 0, "nothing"},
        {Step::release, 1, 2, 2, "up 2,2 button 1"}}},
      {"release without a press (pressed outside the view)", {{Step::release, 1, 3, 3, "nothing"}}},
      {"hover, then leaving ends the hover",
       {{Step::move, 1, 7, 8, "move 7,8 button 0"}, {Step::leave_view, 1, -1, 8, "cancel -1,8 button 0"}}},
      {"leaving during a press waits for the release",
       {{Step::press, 1, 4, 4, "down 4,4 button 1"},
        {Step::move, 1, 50, 4, "move 50,4 button 1"},
        {Step::leave_view, 1, 60, 4, "nothing"},
        {Step::release, 1, 70, 4, "up 70,4 button 1"}}},
      {"a broken grab cancels the press where it was last seen",
       {{Step::press, 1, 4, 4, "down 4,4 button 1"},
        {Step::move, 1, 9, 9, "move 9,9 button 1"},
        {Step::grab_broken, 1, 0, 0, "cancel 9,9 button 1"},
        {Step::release, 1, 9, 9, "nothing"},
        {Step::press, 1, 1, 2, "down 1,2 button 1"}}},
      {"a broken grab without a press gives nothing", {{Step::grab_broken, 1, 0, 0, "nothing"}}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.label);
    // A new tracker for each sequence, because some end with the button still down. After "triple
    // click", a shared tracker would take the next sequence's first press for a second button and
    // ignore it.
    PointerTracker tracker;
    for (size_t i = 0; i < sequence.steps.size(); ++i)
      EXPECT_EQ(describe(feed(tracker, sequence.steps[i])), sequence.steps[i].expected) << "step " << i;
  }
}

// Checks the mapping of GDK's modifier state onto the library's bits, other GDK bits ignored.
TEST(InputEvents, ModifiersMapShiftControlAndAlt) {
  const struct {
    guint state;
    uint32_t expected;
  } cases[] = {
      {0, 0},
      {GDK_SHIFT_MASK, TB_MODIFIER_SHIFT},
      {GDK_CONTROL_MASK, TB_MODIFIER_CONTROL},
      {GDK_MOD1_MASK, TB_MODIFIER_ALT},
      {GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK,
       TB_MODIFIER_SHIFT | TB_MODIFIER_CONTROL | TB_MODIFIER_ALT},
      {GDK_LOCK_MASK | GDK_MOD2_MASK | GDK_BUTTON1_MASK | GDK_SUPER_MASK, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(modifiersOf(c.state), c.expected) << "state 0x" << std::hex << c.state;
}

// Checks that a press of a key already down is a repeat, tracked by hardware key so Shift changing the keyval
// of a held key does not hide it, and that clearing (focus lost) forgets held keys.
TEST(KeyTracker, PressOfAKeyAlreadyDownIsARepeat) {
  // One tracker lives through the whole test, so each expectation depends on the presses and
  // releases before it.
  KeyTracker keys;
  const TbKeyEvent first = keys.press(key(GDK_KEY_PRESS, GDK_KEY_a, 38));
  EXPECT_EQ(first.phase, TB_KEY_DOWN);
  EXPECT_EQ(first.keyval, static_cast<uint32_t>(GDK_KEY_a));
  EXPECT_EQ(first.repeat, 0);
  // GDK 3 key events carry no repeat flag, so the 1 must come from the tracker remembering that
  // hardware key 38 is down.
  EXPECT_EQ(keys.press(key(GDK_KEY_PRESS, GDK_KEY_a, 38)).repeat, 1);
  // The same key, now with Shift: still the held key.
  const TbKeyEvent shifted = keys.press(key(GDK_KEY_PRESS, GDK_KEY_A, 38, GDK_SHIFT_MASK));
  EXPECT_EQ(shifted.repeat, 1);
  EXPECT_EQ(shifted.modifiers, TB_MODIFIER_SHIFT);
  // Key 56 is never released after this, which the last check relies on.
  EXPECT_EQ(keys.press(key(GDK_KEY_PRESS, GDK_KEY_b, 56)).repeat, 0) << "another key is a new press";

  // The release carries the keyval A although the key first went down as a; only the hardware key
  // 38 ties the two together.
  const TbKeyEvent up = keys.release(key(GDK_KEY_RELEASE, GDK_KEY_A, 38, GDK_SHIFT_MASK));
  EXPECT_EQ(up.phase, TB_KEY_UP);
  EXPECT_EQ(up.repeat, 0);
  // This press also puts key 38 down again, so both 38 and 56 are held when clear() runs.
  EXPECT_EQ(keys.press(key(GDK_KEY_PRESS, GDK_KEY_a, 38)).repeat, 0) << "released, so pressed anew";

  keys.clear();
  EXPECT_EQ(keys.press(key(GDK_KEY_PRESS, GDK_KEY_a, 38)).repeat, 0) << "the release was lost with the focus";
  // Without clear() this would be a repeat, as 56 was still down; together with 38 it shows that
  // more than the latest key is forgotten.
  EXPECT_EQ(keys.press(key(GDK_KEY_PRESS, GDK_KEY_b, 56)).repeat, 0);
}

}  // namespace
}  // namespace tb
