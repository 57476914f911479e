// What the engine calls: the exported table of the library's entry points.
#include <vector>

#include "app/main.h"
#include "tokbell_engine/tb_export.h"
#include "toolkit/binding/host.h"
#include "toolkit/widgets/binding.h"

namespace {

void attach(const TbHostApi* host) {
  tk::attachHost(host);
}

void entry(int, const char* const*) {
  tokbell::main();
}

void draw(cairo_t* cr, double width, double height, double scale, int64_t frame_time_us) {
  tk::WidgetsBinding::instance().drawFrame(cr, {width, height}, scale, tk::TimePoint{frame_time_us});
}

void pointer(const TbPointerEvent* event) {
  tk::WidgetsBinding::instance().handlePointer(*event);
}

int key(const TbKeyEvent* event) {
  return tk::WidgetsBinding::instance().handleKey(*event) ? 1 : 0;
}

void metricsChanged(double width, double height, double scale) {
  tk::WidgetsBinding::instance().setViewMetrics({width, height}, scale);
}

void semanticsEnabled(int enabled) {
  tk::WidgetsBinding::instance().setSemanticsEnabled(enabled != 0);
}

int semanticsAction(uint64_t id, TbSemanticsAction action) {
  return tk::WidgetsBinding::instance().performSemanticsAction(id, action) ? 1 : 0;
}

int semanticsFocus(uint64_t id) {
  return tk::WidgetsBinding::instance().focusSemanticsNode(id) ? 1 : 0;
}

void textScaleChanged(double text_scale) {
  tk::WidgetsBinding::instance().setTextScale(text_scale);
}

const TbLibraryInterface kInterface{TB_LIBRARY_INTERFACE_VERSION,
                                    attach,
                                    tokbell::registerServices,
                                    entry,
                                    draw,
                                    pointer,
                                    key,
                                    metricsChanged,
                                    semanticsEnabled,
                                    semanticsAction,
                                    semanticsFocus,
                                    textScaleChanged};

}  // namespace

extern "C" TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  return &kInterface;
}
