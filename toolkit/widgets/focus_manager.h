// Keyboard focus: which tap target of the topmost focus scope Space and Enter tap, and whether its ring
// shows.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "tokbell_engine/tb_library.h"
#include "toolkit/widgets/framework.h"

namespace tk {

class FocusManager {
 public:
  // `changed` runs when what the focus looks like changed; `repaint` says whether that needs a frame now
  // (otherwise the next frame shows it).
  explicit FocusManager(std::function<void(bool repaint)> changed) : changed_(std::move(changed)) {}

  Element* focused() const { return focused_; }
  bool showsRing(const Element* element) const { return focus_visible_ && focused_ == element; }
  // The target of the top scope that Space and Enter tap now, ring or no ring: the focused one, where it last
  // was in that scope, or where the focus lands on entering it. Null when the scope has no focusable target.
  Element* keyboardFocus(Element* root) const;

  // A key went down; call before building, so a screen the key's build opens takes the focus.
  void keyboardUsed() { keyboard_last_ = true; }
  // Keys move the focus and tap the focused target; true when the key was used. Call with the tree built.
  bool handleKey(const TbKeyEvent& event, Element* root);
  // A pointer press: the ring hides until the keyboard is used again.
  void pointerPressed();
  // After each build: a screen or dialog that opens or closes after keyboard use takes the focus at once.
  void followTopScope(Element* root);
  // Gives `target` the focus with its ring, as keyboard navigation would; false if it cannot have it.
  bool focus(Element* target, Element* root);
  // Called for elements that leave the tree.
  void forget(const Element& element);

 private:
  // Puts the focus inside `scope` when it is elsewhere: where it last was there, or the autofocus target.
  enum class Entry { kept, restored, entered };
  Entry ensureFocusIn(Element* scope);
  // Where the focus goes in `scope` when it is elsewhere (nullptr: nowhere), and whether it was there before.
  std::pair<Element*, Entry> entryTarget(Element* scope) const;
  void moveFocus(Element* scope, bool forward);

  std::function<void(bool)> changed_;
  Element* focused_ = nullptr;                // the focusable target that Space and Enter tap
  bool focus_visible_ = false;                // the ring shows once the keyboard moved the focus
  bool keyboard_last_ = false;                // the last input was a key, not the pointer
  Element* top_scope_ = nullptr;              // the focus scope on top at the last build
  std::map<Element*, Element*> scope_focus_;  // last focused target of each focus scope
};

}  // namespace tk
