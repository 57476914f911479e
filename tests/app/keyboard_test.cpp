// The home screen from the keyboard: focus starts on the woodblock; Tab, Space, Enter and Escape.
#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"
#include "toolkit/binding/widgets_binding.h"

namespace tokbell::testing {
namespace {

// X11 keysym values: a printable key such as space uses its character code, while the others here
// lie in the 0xff00 range.
constexpr uint32_t kSpace = 0x20, kTab = 0xff09, kReturn = 0xff0d, kEscape = 0xff1b, kLeft = 0xff51;

class Keyboard : public AppTest {
 protected:
  // A full stroke and one frame, so that focus moves and rebuilds are visible on return. `repeat`
  // marks only the down event, as held keys send further downs but no up.
  void press(uint32_t keyval, uint32_t modifiers = 0, bool repeat = false) {
    host_->key(TB_KEY_DOWN, keyval, modifiers, repeat);
    host_->key(TB_KEY_UP, keyval, modifiers);
    host_->pump(kFrameInterval);
  }
  // Climbs from the focused element to the nearest one with a key, since the focus may sit on an
  // unnamed part inside a control. Returns "" when nothing is focused or no key is found on the
  // way up.
  std::string focusedKey() {
    tk::Element* focused = tk::WidgetsBinding::instance().focus().focused();
    for (tk::Element* e = focused; e; e = e->parent())
      if (!e->widget().key().empty()) return e->widget().key().value();
    return "";
  }
};

TEST_F(Keyboard, SpaceTapsTheWoodblockOncePerPressIgnoringRepeats) {
  start();
  press(kSpace);
  // Sent by hand because press() would release the key between the downs. The held key counts
  // once, so the total is 1 for the first Space, 1 for this one and 1 for Return.
  host_->key(TB_KEY_DOWN, kSpace);
  host_->key(TB_KEY_DOWN, kSpace, 0, true);
  host_->key(TB_KEY_DOWN, kSpace, 0, true);
  host_->key(TB_KEY_UP, kSpace);
  press(kReturn);
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 3");
}

TEST_F(Keyboard, TabWalksTheControlsInOrderAndEnterOpensTheResetDialogWhichEscapeCloses) {
  writePreferences(R"({"tokbell.credit":9})");
  start();
  EXPECT_EQ(focusedKey(), "");
  std::vector<std::string> order;
  // Five controls and six Tabs: the last one shows that the focus wraps round to the woodblock.
  for (int i = 0; i < 6; ++i) {
    press(kTab);
    order.push_back(focusedKey());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"woodblock-tap", "reset-button", "loop-button", "sound-button",
                                             "about-button", "woodblock-tap"}));
  press(kTab, TB_MODIFIER_SHIFT);
  EXPECT_EQ(focusedKey(), "about-button");
  // Three steps back from the about button pass sound and loop and end on reset.
  press(kTab, TB_MODIFIER_SHIFT);
  press(kTab, TB_MODIFIER_SHIFT);
  press(kTab, TB_MODIFIER_SHIFT);
  ASSERT_EQ(focusedKey(), "reset-button");

  press(kReturn);
  ASSERT_EQ(host_->findText("重置").size(), 1u);
  EXPECT_EQ(focusedKey(), "reset-cancel") << "focus moves into the dialog, on the safe choice";
  EXPECT_TRUE(
      tk::WidgetsBinding::instance().focus().showsRing(tk::WidgetsBinding::instance().focus().focused()));
  press(kTab);
  EXPECT_EQ(focusedKey(), "reset-confirm");
  // Goes back to cancel, so Escape is pressed with the focus on neither a changed count nor the
  // confirming button.
  press(kTab, TB_MODIFIER_SHIFT);
  press(kEscape);
  EXPECT_TRUE(host_->findText("重置").empty());
  EXPECT_EQ(meritText(), "当前功德: 9") << "Escape changes nothing";
  EXPECT_EQ(focusedKey(), "reset-button") << "the ring comes back on the button that opened the dialog";
  EXPECT_TRUE(
      tk::WidgetsBinding::instance().focus().showsRing(tk::WidgetsBinding::instance().focus().focused()));
  press(kTab);
  EXPECT_EQ(focusedKey(), "loop-button") << "focus comes back to where it was, and moves on";
}

// Checks that the about screen opened from the keyboard takes the focus on its back button and Tab follows
// reading order (back, fish, the three links), and that on return the ring shows on the about button.
TEST_F(Keyboard, AboutScreenTabsInReadingOrderAndReturnsTheRingToTheAboutButton) {
  start();
  for (int i = 0; i < 5; ++i) press(kTab);
  ASSERT_EQ(focusedKey(), "about-button");
  press(kReturn);
  ASSERT_EQ(host_->findText("关于").size(), 1u);
  // The first entry is read before any Tab, so it shows where the new screen puts the focus by
  // itself.
  std::vector<std::string> order{focusedKey()};
  for (int i = 0; i < 5; ++i) {
    press(kTab);
    order.push_back(focusedKey());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"back", "fish-button", "privacy-item", "product-item",
                                             "author-item", "back"}));
  // The fifth Tab wrapped round to the back button, so Return here leaves the screen.
  press(kReturn);
  ASSERT_TRUE(host_->findText("关于").empty());
  EXPECT_EQ(focusedKey(), "about-button");
  auto& binding = tk::WidgetsBinding::instance();
  EXPECT_TRUE(binding.focus().showsRing(binding.focus().focused()));
}

TEST_F(Keyboard, EscapeAndAltLeftLeaveTheAboutScreen) {
  start();
  // Two rounds: no modifier stands for Escape, Alt for Alt+Left. The cast gives both list entries
  // one type, which the loop's initializer list needs.
  for (uint32_t modifiers : {0u, unsigned(TB_MODIFIER_ALT)}) {
    home().openAboutPage();
    host_->pump(kFrameInterval);
    ASSERT_EQ(host_->findText("关于").size(), 1u);
    press(modifiers ? kLeft : kEscape, modifiers);
    EXPECT_TRUE(host_->findText("关于").empty());
  }
  // With only the home route left, Escape has nothing to close and the title must stay.
  press(kEscape);
  EXPECT_EQ(host_->findText("Tokbell").size(), 1u) << "the home screen is never closed";
}

}  // namespace
}  // namespace tokbell::testing
