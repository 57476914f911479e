// The toolkit's connection to the engine: the root element, dirty builds, frames, tickers and input.
#pragma once

#include <cairo.h>

#include <map>
#include <set>
#include <vector>

#include "tokbell_engine/tb_library.h"
#include "toolkit/gestures/hover_tracker.h"
#include "toolkit/loop/ui_loop.h"
#include "toolkit/semantics/semantics_owner.h"
#include "toolkit/widgets/build_owner.h"
#include "toolkit/widgets/framework.h"

namespace tk {

class Ticker;

class WidgetsBinding {
 public:
  // The process's binding, made on first use.
  static WidgetsBinding& instance();
  // Connects the toolkit to the engine: the host's loop becomes the UI loop unless a test installed one.
  static WidgetsBinding& ensureInitialized();
  // Starts over with no root: tests call this between cases.
  static void resetForTesting();

  // Makes `app` the root of the view and asks for the first frame.
  void attachRootWidget(WidgetPtr app);
  Element* rootElement() const { return root_.get(); }

  // Asks the host for one frame unless one is already asked for.
  void scheduleFrame();
  bool frameScheduled() const { return frame_scheduled_; }
  // Called by elements that go away, so no pointer gesture or focus keeps them.
  void forget(Element* element);

  // One frame: advances tickers to `frame_time`, rebuilds what is dirty, lays out and paints.
  void drawFrame(cairo_t* cr, Size size, double device_scale, TimePoint frame_time);
  // Time of the frame being drawn, or of the last one.
  TimePoint frameTime() const { return frame_time_; }
  bool inFrame() const { return in_frame_; }
  Size viewSize() const { return view_size_; }
  double deviceScale() const { return device_scale_; }
  void setViewMetrics(Size size, double device_scale);
  // The desktop's text scale: text sizes are multiplied by it, pictures keep theirs. A change rebuilds all.
  double textScale() const { return text_scale_; }
  void setTextScale(double text_scale);
  // Builds and lays out without painting (for input arriving before a frame).
  void flushLayout();

  void handlePointer(const TbPointerEvent& event);
  bool handleKey(const TbKeyEvent& event);

  // The region with the keyboard focus, if any, and whether its ring shows (after keyboard navigation).
  Element* focusedElement() const { return focused_; }
  bool showsFocusRing(const Element* element) const { return focus_visible_ && focused_ == element; }
  // The tap region under the resting pointer, and the one held down by it, if any.
  Element* hoveredElement() const { return hover_.hovered(); }
  Element* pressedElement() const { return pointer_target_; }

  // Gives `region` the keyboard focus with its ring, as keyboard navigation would; false if it cannot have
  // it.
  bool focusRegion(Element* region);

  // The semantics tree: built after layout on frames where something changed, while enabled.
  SemanticsOwner& semantics() { return semantics_; }
  void setSemanticsEnabled(bool enabled);
  // Runs a node's action or moves the focus to it; false when the node or its action is not there.
  bool performSemanticsAction(std::uint64_t id, TbSemanticsAction action);
  bool focusSemanticsNode(std::uint64_t id);

  void addTicker(Ticker* ticker) { tickers_.insert(ticker); }
  void removeTicker(Ticker* ticker) { tickers_.erase(ticker); }

  // The number of frames drawn so far (for tests and benchmarks).
  long framesDrawn() const { return frames_drawn_; }

 private:
  WidgetsBinding() = default;
  // Mounts a newly attached root, then rebuilds what is dirty.
  void buildPending();
  void layoutRoot();
  Element* topFocusScope() const;
  // Puts the focus inside `scope` when it is elsewhere: where it last was there, or the autofocus region.
  enum class FocusEntry { kept, restored, entered };
  FocusEntry ensureFocusIn(Element* scope);
  void moveFocus(Element* scope, bool forward);
  SemanticsFocus semanticsFocus() const;
  // A screen or dialog that opens or closes after keyboard use takes the focus at once, with the ring.
  void followTopScope();

  // Declared first so they outlive the element tree, whose elements leave the owner and whose states
  // stop their tickers as they go.
  BuildOwner build_owner_{[this] { scheduleFrame(); }};
  std::set<Ticker*> tickers_;
  std::unique_ptr<Element> root_;
  bool frame_scheduled_ = false;
  bool in_frame_ = false;
  TimePoint frame_time_{0};
  Size view_size_{1280, 720};
  double device_scale_ = 1;
  double text_scale_ = 1;
  long frames_drawn_ = 0;
  Element* pointer_target_ = nullptr;         // the tap region that took the current press
  Element* focused_ = nullptr;                // the focusable region that Space and Enter activate
  bool focus_visible_ = false;                // the ring shows once the keyboard moved the focus
  bool keyboard_last_ = false;                // the last input was a key, not the pointer
  Element* top_scope_ = nullptr;              // the focus scope on top at the last build
  std::map<Element*, Element*> scope_focus_;  // last focused region of each focus scope
  SemanticsOwner semantics_;
  HoverTracker hover_;  // what the pointer rests on, and its cursor
};

}  // namespace tk
