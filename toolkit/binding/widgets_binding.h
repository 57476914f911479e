// The toolkit's connection to the engine: the root element and its build owner, the frames, and input, each
// handed to the part that owns it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tokbell_engine/tb_library.h"
#include "toolkit/semantics/semantics_owner.h"
#include "toolkit/widgets/build_owner.h"
#include "toolkit/widgets/focus_manager.h"
#include "toolkit/widgets/frame_scheduler.h"
#include "toolkit/widgets/framework.h"
#include "toolkit/widgets/pointer_router.h"
#include "toolkit/widgets/view.h"
#include "toolkit/widgets/view_scope.h"

namespace tk {

// The one view of the process: the widgets below reach it through the ViewScope at the root.
class WidgetsBinding final : public View {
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

  FrameScheduler& frames() override { return frames_; }
  const FocusManager& focus() const override { return focus_; }
  const PointerRouter& pointer() const override { return pointer_; }
  // The semantics tree: built after layout on frames where something changed, while enabled.
  SemanticsOwner& semantics() { return semantics_; }

  // Gets a frame ready: advances tickers to `frame_time`, rebuilds what is dirty and lays out. Returns the
  // view rectangles whose painting changes, or nothing when the whole view is to be repainted.
  std::optional<std::vector<Rect>> prepareFrame(Size size, double device_scale, TimePoint frame_time);
  // Paints the frame prepared for `frame_time` (preparing it first when it was not); what lies outside the
  // painter's clip is skipped.
  void drawFrame(cairo_t* cr, Size size, double device_scale, TimePoint frame_time);
  void addDamage(Rect rect) override { removed_.push_back(rect); }
  Size viewSize() const { return view_size_; }
  void setViewMetrics(Size size, double device_scale);
  // The desktop's text scale, handed down in the root's ViewSettings. A change rebuilds all.
  void setTextScale(double text_scale);
  // Builds and lays out without painting (for input arriving before a frame).
  void flushLayout();

  void handlePointer(const TbPointerEvent& event);
  bool handleKey(const TbKeyEvent& event);
  long presses() const override { return presses_; }

  void setSemanticsEnabled(bool enabled);
  // Runs a node's action or moves the focus to it; false when the node or its action is not there.
  bool performSemanticsAction(std::uint64_t id, TbSemanticsAction action);
  bool focusSemanticsNode(std::uint64_t id);

 private:
  WidgetsBinding();
  // The root widget: the app below the scope that hands the view and its settings down.
  WidgetPtr scoped(WidgetPtr app);
  // Mounts a newly attached root, then rebuilds what is dirty.
  void buildPending();
  void layoutRoot();

  // Declared first so they outlive the element tree, whose elements leave the owner and whose states
  // stop their tickers as they go.
  FrameScheduler frames_;
  PointerRouter pointer_;
  FocusManager focus_;
  SemanticsOwner semantics_;
  BuildOwner build_owner_;
  std::unique_ptr<Element> root_;  // the ViewScope's element
  WidgetPtr app_;                  // the attached root widget, below the scope
  Size view_size_{1280, 720};
  double device_scale_ = 1;
  ViewSettings settings_;
  long presses_ = 0;
  std::optional<TimePoint> prepared_;  // a frame prepared and not painted yet
  std::vector<Rect> removed_;          // where painted elements that left were
};

}  // namespace tk
