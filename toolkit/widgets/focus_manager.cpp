// Focus moves in tree order among the focusable targets of the topmost scope; each scope remembers its own.
#include "toolkit/widgets/focus_manager.h"

#include <algorithm>
#include <vector>

#include "toolkit/widgets/focus_scope.h"
#include "toolkit/widgets/tap_target.h"

namespace tk {

namespace {

// Decides which tap target the keyboard acts on and handles the keys that move or use it.
// Candidates are gathered afresh from the scope's subtree for each decision, and entryTarget()
// picks one; ensureFocusIn() stores that choice, moveFocus() steps on from it, and handleKey()
// runs both on the topmost scope. The element pointers kept between calls own nothing, so forget()
// has to run for elements that leave the tree.
constexpr uint32_t kKeySpace = 0x0020, kKeyTab = 0xff09, kKeyLeftTab = 0xfe20, kKeyReturn = 0xff0d,
                   kKeyPadEnter = 0xff8d, kKeyEscape = 0xff1b, kKeyLeft = 0xff51;

// Adds an element before its descendants, and this order is the one Tab follows.
void collectFocusables(Element& element, std::vector<Element*>& found) {
  if (const TapTarget* target = tapTargetOf(element); target && target->focusable() != Focusable::no)
    found.push_back(&element);
  element.visitChildren([&](Element& child) { collectFocusables(child, found); });
}

std::vector<Element*> focusablesIn(Element* scope) {
  std::vector<Element*> found;
  if (scope) collectFocusables(*scope, found);
  return found;
}

bool among(const std::vector<Element*>& elements, const Element* element) {
  return element && std::find(elements.begin(), elements.end(), element) != elements.end();
}

}  // namespace

Element* FocusManager::keyboardFocus(Element* root) const {
  return entryTarget(topFocusScope(root)).first;
}

std::pair<Element*, FocusManager::Entry> FocusManager::entryTarget(Element* scope) const {
  const auto candidates = focusablesIn(scope);
  // Checked against the current candidates, so a focus that lies outside this scope or is no
  // longer focusable is not kept.
  if (among(candidates, focused_)) return {focused_, Entry::kept};
  auto remembered = scope_focus_.find(scope);
  if (remembered != scope_focus_.end() && among(candidates, remembered->second))
    return {remembered->second, Entry::restored};
  Element* target = nullptr;
  // There is no early exit, so with several autofocus targets the last in tree order wins.
  for (Element* e : candidates)
    if (tapTargetOf(*e)->focusable() == Focusable::autofocus) target = e;
  if (!target && !candidates.empty()) target = candidates.front();
  return {target, Entry::entered};
}

FocusManager::Entry FocusManager::ensureFocusIn(Element* scope) {
  const auto [target, entry] = entryTarget(scope);
  focused_ = target;
  if (entry == Entry::entered && focused_) scope_focus_[scope] = focused_;
  return entry;
}

// Steps wrap at both ends: with 3 candidates, forward from index 2 gives (2 + 1) % 3 = 0, and
// backward from 0 gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from
// passing below zero.
void FocusManager::moveFocus(Element* scope, bool forward) {
  const auto candidates = focusablesIn(scope);
  if (candidates.empty()) return;
  auto at = std::find(candidates.begin(), candidates.end(), focused_);
  std::size_t index = at == candidates.end() ? 0 : std::size_t(at - candidates.begin());
  // The first Tab shows where the focus is; later ones move it.
  if (focus_visible_ || at == candidates.end())
    index = forward ? (index + 1) % candidates.size() : (index + candidates.size() - 1) % candidates.size();
  focused_ = candidates[index];
  scope_focus_[scope] = focused_;
}

bool FocusManager::handleKey(const TbKeyEvent& event, Element* root) {
  if (event.phase != TB_KEY_DOWN) return false;
  Element* scope = topFocusScope(root);
  const Entry entry = ensureFocusIn(scope);
  if (entry != Entry::kept) changed_(false);
  const bool shift = event.modifiers & TB_MODIFIER_SHIFT;
  const auto* focus_scope = scope ? dynamic_cast<const FocusScope*>(&scope->widget()) : nullptr;
  switch (event.keyval) {
    case kKeyTab:
    case kKeyLeftTab:
      // In a newly opened screen the first Tab shows where the focus landed; elsewhere it moves on.
      if (entry != Entry::entered) moveFocus(scope, event.keyval == kKeyTab && !shift);
      focus_visible_ = true;
      changed_(true);
      return true;
    case kKeySpace:
    case kKeyReturn:
    case kKeyPadEnter: {
      // A held key is used up without tapping again; with nothing focused the key is reported as
      // unused.
      if (event.repeat || !focused_) return focused_ != nullptr;
      // A copy: the handler may rebuild and so replace the widget that holds it.
      auto on_tap = tapTargetOf(*focused_)->callbacks().on_tap;
      if (on_tap) on_tap();
      return true;
    }
    case kKeyEscape: {
      // Also a copy: the callback may replace the scope's widget, and the return value is still
      // read afterwards.
      auto on_escape = focus_scope ? focus_scope->onEscape() : nullptr;
      if (on_escape) on_escape();
      return on_escape != nullptr;
    }
    case kKeyLeft: {
      auto on_back = focus_scope && (event.modifiers & TB_MODIFIER_ALT) ? focus_scope->onBack() : nullptr;
      if (on_back) on_back();
      return on_back != nullptr;
    }
    default:
      return false;
  }
}

void FocusManager::pointerPressed() {
  // Cleared even when no ring shows, so that a screen opened by this press does not take the focus
  // in followTopScope().
  keyboard_last_ = false;
  if (!focus_visible_) return;
  focus_visible_ = false;
  changed_(true);
}

void FocusManager::followTopScope(Element* root) {
  Element* scope = topFocusScope(root);
  if (scope == top_scope_) return;
  // Recorded before the keyboard check, so a scope opened by pointer does not count as new once a
  // key is used.
  top_scope_ = scope;
  if (!keyboard_last_) return;
  focus_visible_ = true;
  ensureFocusIn(scope);
}

bool FocusManager::focus(Element* target, Element* root) {
  Element* scope = topFocusScope(root);
  if (!among(focusablesIn(scope), target)) return false;
  focused_ = target;
  scope_focus_[scope] = target;
  focus_visible_ = true;
  changed_(true);
  return true;
}

// Entries go whether the element is the scope or its remembered target. Lookups compare addresses
// only, so a stale entry could match a new element allocated at the same place.
void FocusManager::forget(const Element& element) {
  if (focused_ == &element) focused_ = nullptr;
  if (top_scope_ == &element) top_scope_ = nullptr;
  std::erase_if(scope_focus_,
                [&](const auto& entry) { return entry.first == &element || entry.second == &element; });
}

}  // namespace tk
