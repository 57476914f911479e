// What the engine calls: the exported table of the library's entry points.
#include <vector>

#include "app/main.h"
#include "engine/fence/fenced.h"
#include "tokbell_engine/tb_export.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/host/host.h"

namespace {

// Each entry point is fenced: what throws in it is one line on standard error, a skipped frame or a refused
// event, and the program goes on.

void attach(const TbHostApi* host) {
  tb::fenced("attach to the engine", [&] { tk::attachHost(host); });
}

void registerServices() {
  tb::fenced("register the services", [] { tokbell::registerServices(); });
}

// The arguments are left unnamed because nothing from the command line is passed on to the app.
void entry(int, const char* const*) {
  tb::fenced("start the app", [] { tokbell::main(); });
}

void draw(cairo_t* cr, double width, double height, double scale, int64_t frame_time_us) {
  tb::fenced("draw a frame", [&] {
    tk::WidgetsBinding::instance().drawFrame(cr, {width, height}, scale, tk::TimePoint{frame_time_us});
  });
}

// A frame that fails to get ready is drawn whole, which draw() gets ready again.
int prepare_frame(double width, double height, double scale, int64_t frame_time_us, TbRect* damage,
                  int capacity) {
  // Gives the number of changed rectangles written to damage, or -1 for a whole redraw. The -1
  // after the lambda is the answer when something in it throws.
  return tb::fenced(
      "get a frame ready",
      [&] {
        const auto changed =
            tk::WidgetsBinding::instance().prepareFrame({width, height}, scale, tk::TimePoint{frame_time_us});
        // A list that does not fit is refused rather than cut short, since the areas left out
        // would keep their old picture: with room for 4, 3 rectangles give 3 and 5 give -1. The
        // capacity must not be negative, as the cast would make it a huge number that passes this
        // check.
        if (!changed || changed->size() > static_cast<std::size_t>(capacity)) return -1;
        for (std::size_t i = 0; i < changed->size(); ++i) {
          const tk::Rect& rect = (*changed)[i];
          damage[i] = {rect.left, rect.top, rect.width, rect.height};
        }
        // 0 is an answer of its own: the frame is ready and no area changed.
        return static_cast<int>(changed->size());
      },
      -1);
}

// The event must not be null: it is dereferenced unchecked, and the fence catches exceptions, not
// a bad pointer.
void pointer(const TbPointerEvent* event) {
  tb::fenced("handle a pointer event", [&] { tk::WidgetsBinding::instance().handlePointer(*event); });
}

// The binding's bool becomes 1 or 0 for the C interface, as in semanticsAction() and
// semanticsFocus().
int key(const TbKeyEvent* event) {
  return tb::fenced("handle a key", [&] { return tk::WidgetsBinding::instance().handleKey(*event) ? 1 : 0; });
}

void metricsChanged(double width, double height, double scale) {
  tb::fenced("take the view's size", [&] {
    tk::WidgetsBinding::instance().setViewMetrics({width, height}, scale);
  });
}

void semanticsEnabled(int enabled) {
  // Any value but 0 switches it on.
  tb::fenced("switch the semantics tree",
             [&] { tk::WidgetsBinding::instance().setSemanticsEnabled(enabled != 0); });
}

int semanticsAction(uint64_t id, TbSemanticsAction action) {
  return tb::fenced("run an accessibility action", [&] {
    return tk::WidgetsBinding::instance().performSemanticsAction(id, action) ? 1 : 0;
  });
}

int semanticsFocus(uint64_t id) {
  return tb::fenced("move the focus for an assistive technology",
                    [&] { return tk::WidgetsBinding::instance().focusSemanticsNode(id) ? 1 : 0; });
}

void textScaleChanged(double text_scale) {
  tb::fenced("take the text scale", [&] { tk::WidgetsBinding::instance().setTextScale(text_scale); });
}

// Filled by position, so the order follows the fields of TbLibraryInterface and not the
// definitions above; prepare_frame comes last. The signatures all differ, so two swapped entries
// do not compile, but an entry missing at the end would silently be a null pointer.
const TbLibraryInterface kInterface{TB_LIBRARY_INTERFACE_VERSION,
                                    attach,
                                    registerServices,
                                    entry,
                                    draw,
                                    pointer,
                                    key,
                                    metricsChanged,
                                    semanticsEnabled,
                                    semanticsAction,
                                    semanticsFocus,
                                    textScaleChanged,
                                    prepare_frame};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up as written. The table is a constant
// of the library: the caller must not free it, and the pointer holds only while the library stays
// loaded.
extern "C" TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  return &kInterface;
}
