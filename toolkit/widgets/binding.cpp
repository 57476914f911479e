// Frames are drawn only when asked for: by a state change, a running ticker or a new root.
#include "toolkit/widgets/binding.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

#include "toolkit/animation/ticker.h"
#include "toolkit/binding/host.h"
#include "toolkit/binding/host_loop.h"
#include "toolkit/gestures/tap_region.h"
#include "toolkit/semantics/semantics_tree.h"

namespace tk {

namespace {
// Never destroyed at exit: by then the engine behind the host is gone, and states' tear-down would call it.
WidgetsBinding*& bindingSlot() {
  static WidgetsBinding* binding = nullptr;
  return binding;
}
// Holds the app from attachRootWidget() until the next buildPending() turns it into the element
// tree. It lives outside the binding, so resetForTesting() has to clear it separately.
WidgetPtr pending_root;
}  // namespace

WidgetsBinding& WidgetsBinding::instance() {
  auto& slot = bindingSlot();
  if (!slot) slot = new WidgetsBinding();
  return *slot;
}

WidgetsBinding& WidgetsBinding::ensureInitialized() {
  // In production the host's loop is the UI loop; a test host has installed its fake clock already.
  static HostLoop host_loop;
  if (!hasUiLoop()) installUiLoop(&host_loop);
  return instance();
}

// Unmounts while the slot still holds the binding: tear-down code that calls instance() then gets
// this binding, where an emptied slot would make it create a new one.
void WidgetsBinding::resetForTesting() {
  auto& slot = bindingSlot();
  if (slot && slot->root_) {
    slot->root_->unmount();
    slot->root_.reset();
  }
  pending_root.reset();
  delete slot;
  slot = nullptr;
}

void WidgetsBinding::attachRootWidget(WidgetPtr app) {
  assert(!root_ && !pending_root && "the root is attached once");
  pending_root = std::move(app);
  scheduleFrame();
}

// Requests are merged: once one is pending, further calls do nothing until drawFrame() clears the
// flag.
void WidgetsBinding::scheduleFrame() {
  // Inside a frame the end of the frame decides whether another one is needed.
  if (frame_scheduled_ || in_frame_) return;
  frame_scheduled_ = true;
  if (hasHost()) host().schedule_frame(host().host);
}

// Drops the raw pointers the binding keeps to `element`, which must happen before the element is
// destroyed, because later input would dereference them. An element can be a key of scope_focus_
// (the scope) as well as a value (the region remembered for it), hence the two erasures.
void WidgetsBinding::forget(Element* element) {
  if (pointer_target_ == element) pointer_target_ = nullptr;
  hover_.forget(element);
  if (focused_ == element) focused_ = nullptr;
  if (top_scope_ == element) top_scope_ = nullptr;
  scope_focus_.erase(element);
  std::erase_if(scope_focus_, [element](const auto& entry) { return entry.second == element; });
}

// Brings the element tree up to date: mounts a waiting root, rebuilds dirty elements, then checks
// whether the build opened or closed a focus scope. Both drawFrame() and flushLayout() come
// through here, so input arriving before the first frame still finds a mounted tree.
void WidgetsBinding::buildPending() {
  if (pending_root) {
    root_ = pending_root->createElement(pending_root);
    pending_root.reset();
    build_owner_.mountRoot(*root_);
    semantics_.markNeedsUpdate();
  }
  // Asked before the build, because building works through the very queue that is tested here.
  if (!build_owner_.empty()) semantics_.markNeedsUpdate();
  build_owner_.buildDirtyElements();
  followTopScope();
}

// Notices that another scope has come to the top, such as a dialog opening. The focus moves into
// it and shows at once only if the last input was a key; after a mouse press the new scope is just
// recorded, and the focus enters it with the next key.
void WidgetsBinding::followTopScope() {
  Element* scope = topFocusScope();
  if (scope == top_scope_) return;
  top_scope_ = scope;
  if (!keyboard_last_) return;
  focus_visible_ = true;
  ensureFocusIn(scope);
}

void WidgetsBinding::layoutRoot() {
  // Tight constraints make the root exactly as large as the view.
  if (root_) root_->layout(BoxConstraints::tight(view_size_));
}

void WidgetsBinding::setViewMetrics(Size size, double device_scale) {
  if (size == view_size_ && device_scale == device_scale_) return;
  view_size_ = size;
  device_scale_ = device_scale;
  semantics_.markNeedsUpdate();
  scheduleFrame();
}

void WidgetsBinding::setTextScale(double text_scale) {
  // Zero and negative scales are ignored, and an unchanged one returns before the costly rebuild
  // of the whole tree.
  if (text_scale <= 0 || text_scale == text_scale_) return;
  text_scale_ = text_scale;
  // Sizes that follow the text are read at build time, so every element builds again.
  std::function<void(Element&)> mark = [&](Element& element) {
    element.markNeedsBuild();
    element.visitChildren(mark);
  };
  if (root_) mark(*root_);
  scheduleFrame();
}

// Builds and lays out without ticking or painting. Input handlers call it first so that hit tests
// and focus searches see the current tree and not that of the last frame.
void WidgetsBinding::flushLayout() {
  buildPending();
  layoutRoot();
}

// The order of the steps matters: tickers change state, the build picks that up, layout places the
// result, and hover, semantics and painting then read the final geometry. While in_frame_ is set,
// scheduleFrame() does nothing.
void WidgetsBinding::drawFrame(cairo_t* cr, Size size, double device_scale, TimePoint frame_time) {
  in_frame_ = true;
  frame_scheduled_ = false;
  frame_time_ = frame_time;
  // Compared before view_size_ is overwritten; afterwards the change could no longer be seen.
  if (size != view_size_) semantics_.markNeedsUpdate();
  view_size_ = size;
  device_scale_ = device_scale;

  // A ticker may stop itself or others while ticking.
  std::vector<Ticker*> ticking(tickers_.begin(), tickers_.end());
  // Walks the snapshot but looks each ticker up in the live set, so one removed by an earlier tick
  // is skipped and one added now waits for the next frame.
  for (Ticker* ticker : ticking)
    if (tickers_.count(ticker)) ticker->tick(frame_time);

  buildPending();
  layoutRoot();
  // Layout may have moved another element under a resting pointer, so hover is worked out again
  // without a pointer event.
  hover_.update(root_.get());
  if (semantics_.needsUpdate()) semantics_.update(root_.get(), semanticsFocus());
  if (root_) root_->paint(cr, {0, 0});
  ++frames_drawn_;
  // Cleared before the check below, since scheduleFrame() returns early inside a frame.
  in_frame_ = false;
  if (!tickers_.empty() || !build_owner_.empty()) scheduleFrame();
}

namespace {

// Null when the element's widget is not a TapRegion. The result points into the widget, so it must
// not be kept across a rebuild that replaces it.
const TapRegion* tapRegionOf(Element* element) {
  return dynamic_cast<const TapRegion*>(&element->widget());
}

// The innermost tap region under `position`, if any.
Element* tapTargetAt(Element* root, Offset position) {
  HitTestResult result;
  if (!root || !root->hitTest(position, result)) return nullptr;
  for (Element* element : result.path())
    if (tapRegionOf(element)) return element;
  return nullptr;
}

// Tests the element's own bounds in view coordinates and ignores whatever may be drawn over it.
bool contains(Element* element, Offset position) {
  const Offset origin = element->globalOffset();
  return Rect{origin.x, origin.y, element->size().width, element->size().height}.contains(position);
}

}  // namespace

void WidgetsBinding::handlePointer(const TbPointerEvent& event) {
  const Offset position{event.x, event.y};
  // A cancel without a button is the pointer leaving the view.
  hover_.moveTo(event.phase == TB_POINTER_CANCEL && event.button == 0 ? std::nullopt
                                                                      : std::optional<Offset>(position));
  if (hover_.update(root_.get())) scheduleFrame();
  switch (event.phase) {
    case TB_POINTER_DOWN: {
      if (event.button != 1) return;
      // Set before flushLayout(), whose followTopScope() reads it: a scope found on top during
      // this press must not show the focus as if a key had opened it.
      keyboard_last_ = false;
      flushLayout();
      if (focus_visible_) {
        focus_visible_ = false;
        semantics_.markNeedsUpdate();
        scheduleFrame();
      }
      // A press still open here never got its release, so its region is told that it was cancelled
      // before the new press replaces it.
      if (pointer_target_) {
        if (auto& on_cancel = tapRegionOf(pointer_target_)->callbacks().on_cancel) on_cancel();
      }
      pointer_target_ = tapTargetAt(root_.get(), position);
      if (!pointer_target_) return;
      if (tapRegionOf(pointer_target_)->trigger() == TapTrigger::press) {
        // Struck now: the press is spent, so its release finds no target.
        auto on_tap = tapRegionOf(std::exchange(pointer_target_, nullptr))->callbacks().on_tap;
        if (on_tap) on_tap();
        return;
      }
      if (auto& on_down = tapRegionOf(pointer_target_)->callbacks().on_down)
        on_down(position - pointer_target_->globalOffset());
      return;
    }
    case TB_POINTER_UP: {
      if (event.button != 1 || !pointer_target_) return;
      Element* target = pointer_target_;
      // Cleared before the handlers run, so that whatever they trigger finds no press in progress.
      pointer_target_ = nullptr;
      // Copies: a handler may rebuild and so replace the widget that holds them.
      auto callbacks = tapRegionOf(target)->callbacks();
      if (contains(target, position)) {
        if (callbacks.on_tap) callbacks.on_tap();
      } else if (callbacks.on_cancel) {
        callbacks.on_cancel();
      }
      return;
    }
    case TB_POINTER_CANCEL: {
      if (!pointer_target_) return;
      auto callbacks = tapRegionOf(pointer_target_)->callbacks();
      pointer_target_ = nullptr;
      if (callbacks.on_cancel) callbacks.on_cancel();
      return;
    }
    // Hover was updated above. Leaving the region does not cancel the press; the release position
    // alone decides, so dragging out and back in still taps.
    case TB_POINTER_MOVE:
      return;
  }
}

namespace {

constexpr uint32_t kKeySpace = 0x0020, kKeyTab = 0xff09, kKeyLeftTab = 0xfe20, kKeyReturn = 0xff0d,
                   kKeyPadEnter = 0xff8d, kKeyEscape = 0xff1b, kKeyLeft = 0xff51;

// Adds a parent before its children, depth first, so the Tab order follows the order of the tree.
void collect(Element& element, const std::function<bool(Element&)>& wanted, std::vector<Element*>& found) {
  if (wanted(element)) found.push_back(&element);
  element.visitChildren([&](Element& child) { collect(child, wanted, found); });
}

std::vector<Element*> focusablesIn(Element* scope) {
  std::vector<Element*> found;
  if (!scope) return found;
  collect(
      *scope,
      [](Element& e) {
        auto* region = tapRegionOf(&e);
        return region && region->focusable() != Focusable::no;
      },
      found);
  return found;
}

}  // namespace

Element* WidgetsBinding::topFocusScope() const {
  // The qualifier is needed: a plain topFocusScope would name this member function.
  return tk::topFocusScope(root_.get());
}

// Makes focused_ a focusable region of `scope` if it has one. A focus already there is kept;
// otherwise the region remembered for the scope is restored; failing that the scope is entered
// afresh, by autofocus or else at its first focusable. With no focusables focused_ ends up null
// and the answer is still `entered`.
WidgetsBinding::FocusEntry WidgetsBinding::ensureFocusIn(Element* scope) {
  const auto candidates = focusablesIn(scope);
  auto inScope = [&](Element* e) {
    return e && std::find(candidates.begin(), candidates.end(), e) != candidates.end();
  };
  if (inScope(focused_)) return FocusEntry::kept;
  auto remembered = scope_focus_.find(scope);
  if (remembered != scope_focus_.end() && inScope(remembered->second)) {
    focused_ = remembered->second;
    return FocusEntry::restored;
  }
  focused_ = nullptr;
  // The loop runs on after a match, so of several autofocus regions the last in tree order wins.
  for (Element* e : candidates)
    if (tapRegionOf(e)->focusable() == Focusable::autofocus) focused_ = e;
  if (!focused_ && !candidates.empty()) focused_ = candidates.front();
  if (focused_) scope_focus_[scope] = focused_;
  return FocusEntry::entered;
}

void WidgetsBinding::moveFocus(Element* scope, bool forward) {
  const auto candidates = focusablesIn(scope);
  if (candidates.empty()) return;
  // handleKey() calls ensureFocusIn() first, so the focus is normally found here. Steps wrap
  // around: with three candidates, forward from 2 gives (2 + 1) % 3 = 0 and back from 0 gives (0 +
  // 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from going below zero.
  auto at = std::find(candidates.begin(), candidates.end(), focused_);
  std::size_t index = at == candidates.end() ? 0 : std::size_t(at - candidates.begin());
  // The first Tab shows where the focus is; later ones move it.
  if (focus_visible_ || at == candidates.end())
    index = forward ? (index + 1) % candidates.size() : (index + candidates.size() - 1) % candidates.size();
  focused_ = candidates[index];
  scope_focus_[scope] = focused_;
}

// Returns whether the key was used.
bool WidgetsBinding::handleKey(const TbKeyEvent& event) {
  if (event.phase != TB_KEY_DOWN) return false;
  keyboard_last_ = true;
  flushLayout();
  Element* scope = topFocusScope();
  const FocusEntry entry = ensureFocusIn(scope);
  if (entry != FocusEntry::kept) semantics_.markNeedsUpdate();
  const bool shift = event.modifiers & TB_MODIFIER_SHIFT;
  switch (event.keyval) {
    // Backwards is either Tab with Shift held or the separate kKeyLeftTab, which goes back
    // whatever the modifiers say.
    case kKeyTab:
    case kKeyLeftTab:
      // In a newly opened screen the first Tab shows where the focus landed; elsewhere it moves on.
      if (entry != FocusEntry::entered) moveFocus(scope, event.keyval == kKeyTab && !shift);
      focus_visible_ = true;
      semantics_.markNeedsUpdate();
      scheduleFrame();
      return true;
    case kKeySpace:
    case kKeyReturn:
    case kKeyPadEnter: {
      // A held key taps once: its repeats count as used while something has the focus, but do not
      // run the handler again.
      if (event.repeat || !focused_) return focused_ != nullptr;
      auto on_tap = tapRegionOf(focused_)->callbacks().on_tap;
      if (on_tap) on_tap();
      return true;
    }
    case kKeyEscape: {
      auto* focus_scope = dynamic_cast<const FocusScope*>(&scope->widget());
      auto on_escape = focus_scope ? focus_scope->onEscape() : nullptr;
      if (on_escape) on_escape();
      return on_escape != nullptr;
    }
    // Only Alt+Left goes back; a plain Left is reported as unused.
    case kKeyLeft: {
      auto* focus_scope = dynamic_cast<const FocusScope*>(&scope->widget());
      auto on_back = focus_scope && (event.modifiers & TB_MODIFIER_ALT) ? focus_scope->onBack() : nullptr;
      if (on_back) on_back();
      return on_back != nullptr;
    }
    default:
      return false;
  }
}

// Refuses a region outside the top scope, such as one behind an open dialog. The choice is also
// remembered for the scope, so ensureFocusIn() can return to it later. Callers flush the layout
// first.
bool WidgetsBinding::focusRegion(Element* region) {
  Element* scope = topFocusScope();
  const auto candidates = focusablesIn(scope);
  if (std::find(candidates.begin(), candidates.end(), region) == candidates.end()) return false;
  focused_ = region;
  scope_focus_[scope] = region;
  focus_visible_ = true;
  semantics_.markNeedsUpdate();
  scheduleFrame();
  return true;
}

void WidgetsBinding::setSemanticsEnabled(bool enabled) {
  semantics_.setEnabled(enabled);
  // The semantics tree is updated only in drawFrame(), so switching it on needs a frame.
  if (enabled) scheduleFrame();
}

bool WidgetsBinding::performSemanticsAction(std::uint64_t id, TbSemanticsAction action) {
  flushLayout();
  SemanticsElement* node = findSemanticsElement(root_.get(), id);
  // The request must name the action the node has now; after the flush above, a node may be gone
  // or offer a different one.
  if (!node || action == TB_SEMANTICS_ACTION_NONE || node->semantics().properties().action != action)
    return false;
  Element* region = tapRegionOfNode(*node);
  // A copy: the handler may rebuild and so replace the widget that holds it.
  auto on_tap = region ? tapRegionOf(region)->callbacks().on_tap : nullptr;
  if (!on_tap) return false;
  // As a click would, the control used takes the focus; a dialog it opens gives the focus back to it.
  if (tapRegionOf(region)->focusable() != Focusable::no) focusRegion(region);
  // Runs last, after the focus is recorded, because the handler may remove the region.
  on_tap();
  return true;
}

SemanticsFocus WidgetsBinding::semanticsFocus() const {
  // Back in a screen whose focus a dialog took, the focus is where it was there; keys find it there too.
  Element* scope = topFocusScope();
  const auto candidates = focusablesIn(scope);
  auto inScope = [&](Element* e) {
    return std::find(candidates.begin(), candidates.end(), e) != candidates.end();
  };
  Element* region = focused_;
  // Looks up the focus as ensureFocusIn() does but changes nothing, and reports no region where
  // that function would pick a fresh one.
  if (!inScope(region)) {
    auto remembered = scope_focus_.find(scope);
    region = remembered != scope_focus_.end() && inScope(remembered->second) ? remembered->second : nullptr;
  }
  return {region, focus_visible_};
}

bool WidgetsBinding::focusSemanticsNode(std::uint64_t id) {
  flushLayout();
  SemanticsElement* node = findSemanticsElement(root_.get(), id);
  Element* region = node ? tapRegionOfNode(*node) : nullptr;
  return region && focusRegion(region);
}

}  // namespace tk
