// Wires the parts together: builds ask for frames, unmounting clears input state, focus changes reach
// the semantics tree.
#include "toolkit/binding/widgets_binding.h"

#include <cassert>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/host/host.h"
#include "toolkit/host/host_loop.h"
#include "toolkit/semantics/semantics_tree.h"
#include "toolkit/widgets/tap_target.h"

namespace tk {

namespace {
// Never destroyed at exit: by then the engine behind the host is gone, and states' tear-down would call it.
WidgetsBinding*& bindingSlot() {
  static WidgetsBinding* binding = nullptr;
  return binding;
}
WidgetPtr pending_root;
}  // namespace

WidgetsBinding::WidgetsBinding()
    : frames_([] {
        if (hasHost()) host().schedule_frame(host().host);
      }),
      focus_([this](bool repaint) {
        semantics_.markNeedsUpdate();
        if (repaint) frames_.scheduleUpdateFrame();  // rings and state layers are painted state
      }),
      build_owner_([this] { frames_.scheduleUpdateFrame(); },
                   [this](const Element& element) {
                     pointer_.forget(element);
                     focus_.forget(element);
                   }) {}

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
  frames_.scheduleFrame();
}

WidgetPtr WidgetsBinding::scoped(WidgetPtr app) {
  return make<ViewScope>(*this, settings_, std::move(app));
}

void WidgetsBinding::buildPending() {
  if (pending_root) {
    app_ = std::move(pending_root);
    const WidgetPtr root = scoped(app_);
    root_ = root->createElement(root);
    build_owner_.mountRoot(*root_);
    semantics_.markNeedsUpdate();
  }
  if (!build_owner_.empty()) semantics_.markNeedsUpdate();
  build_owner_.buildDirtyElements();
  focus_.followTopScope(root_.get());
}

void WidgetsBinding::layoutRoot() {
  if (root_) root_->layout(BoxConstraints::tight(view_size_));
}

void WidgetsBinding::setViewMetrics(Size size, double device_scale) {
  if (size == view_size_ && device_scale == device_scale_) return;
  view_size_ = size;
  device_scale_ = device_scale;
  // A frame got ready at the old metrics is stale: the next paint lays out again at these.
  prepared_.reset();
  semantics_.markNeedsUpdate();
  frames_.scheduleFrame();
}

void WidgetsBinding::setTextScale(double text_scale) {
  if (text_scale <= 0 || text_scale == settings_.text_scale) return;
  settings_.text_scale = text_scale;
  // Sizes that follow the text are read at build time, so every element builds again.
  std::function<void(Element&)> mark = [&](Element& element) {
    element.markNeedsBuild();
    element.visitChildren(mark);
  };
  if (root_) {
    root_->update(scoped(app_));
    mark(*root_);
  }
  frames_.scheduleFrame();
}

void WidgetsBinding::flushLayout() {
  buildPending();
  layoutRoot();
}

std::optional<std::vector<Rect>> WidgetsBinding::prepareFrame(Size size, double device_scale,
                                                              TimePoint frame_time) {
  if (size != view_size_) semantics_.markNeedsUpdate();
  const bool resized = size != view_size_ || device_scale != device_scale_;
  view_size_ = size;
  device_scale_ = device_scale;
  uiLoop().runPostedBeforeFrame();
  // A frame left open by a throw would turn every later request for one away: the window would freeze.
  struct CloseOnThrow {
    FrameScheduler& frames;
    ~CloseOnThrow() {
      if (frames.inFrame()) frames.abandonFrame();
    }
  } close_on_throw{frames_};
  frames_.beginFrame(frame_time);
  buildPending();
  layoutRoot();
  pointer_.updateHover(root_.get());
  if (semantics_.needsUpdate()) {
    semantics_.update(root_.get(), focus_.keyboardFocus(root_.get()));
  }
  std::vector<Rect> damage = std::exchange(removed_, {});
  if (root_) root_->collectDamage({0, 0}, damage);
  prepared_ = frame_time;
  const bool repaint_all = frames_.takeRepaintAll() || resized;
  frames_.endFrame(!build_owner_.empty());

  double area = 0;
  for (const Rect& rect : damage) area += rect.width * rect.height;
  // Past half the view, one rectangle is cheaper for the host than many.
  if (repaint_all || area > view_size_.width * view_size_.height / 2) return std::nullopt;
  return damage;
}

void WidgetsBinding::drawFrame(cairo_t* cr, Size size, double device_scale, TimePoint frame_time) {
  if (prepared_ != frame_time || size != view_size_ || device_scale != device_scale_)
    prepareFrame(size, device_scale, frame_time);
  prepared_.reset();
  if (root_) root_->paint(cr, {0, 0});
}

void WidgetsBinding::handlePointer(const TbPointerEvent& event) {
  // A cancel without a button is the pointer leaving the view.
  pointer_.moveTo(event.phase == TB_POINTER_CANCEL && event.button == 0
                      ? std::nullopt
                      : std::optional<Offset>(Offset{event.x, event.y}));
  // What the hover changes in painting (state layers), the frame finds by itself.
  if (pointer_.updateHover(root_.get())) frames_.scheduleUpdateFrame();
  if (event.phase == TB_POINTER_DOWN && event.button == 1) {
    ++presses_;
    frames_.scheduleUpdateFrame();  // a press hides a tooltip
    focus_.pointerPressed();
    flushLayout();
  }
  pointer_.route(event, root_.get());
}

bool WidgetsBinding::handleKey(const TbKeyEvent& event) {
  if (event.phase != TB_KEY_DOWN) return false;
  ++presses_;
  frames_.scheduleUpdateFrame();  // a key hides a tooltip
  focus_.keyboardUsed();
  flushLayout();
  return focus_.handleKey(event, root_.get());
}

void WidgetsBinding::setSemanticsEnabled(bool enabled) {
  semantics_.setEnabled(enabled);
  if (enabled) frames_.scheduleFrame();
}

bool WidgetsBinding::performSemanticsAction(std::uint64_t id, TbSemanticsAction action) {
  flushLayout();
  SemanticsElement* node = findSemanticsElement(root_.get(), id);
  if (!node || action == TB_SEMANTICS_ACTION_NONE || node->semantics().properties().action != action)
    return false;
  Element* region = tapRegionOfNode(*node);
  // A copy: the handler may rebuild and so replace the widget that holds it.
  auto on_tap = region ? tapTargetOf(*region)->callbacks().on_tap : nullptr;
  if (!on_tap) return false;
  // As a click would, the control used takes the focus; a dialog it opens gives the focus back to it. The
  // reader acts for the keyboard: a screen or dialog it opens takes the focus with its ring.
  if (tapTargetOf(*region)->focusable() != Focusable::no) focus_.focus(region, root_.get());
  focus_.keyboardUsed();
  on_tap();
  return true;
}

bool WidgetsBinding::focusSemanticsNode(std::uint64_t id) {
  flushLayout();
  SemanticsElement* node = findSemanticsElement(root_.get(), id);
  Element* region = node ? tapRegionOfNode(*node) : nullptr;
  return region && focus_.focus(region, root_.get());
}

}  // namespace tk
