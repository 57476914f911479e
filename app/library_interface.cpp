// What the engine calls: the exported table of the library's entry points.
#include <vector>

#include "app/main.h"
#include "tokbell_engine/tb_export.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/host/host.h"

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

int prepare_frame(double width, double height, double scale, int64_t frame_time_us, TbRect* damage,
                  int capacity) {
  const auto changed =
      tk::WidgetsBinding::instance().prepareFrame({width, height}, scale, tk::TimePoint{frame_time_us});
  if (!changed || changed->size() > static_cast<std::size_t>(capacity)) return -1;
  for (std::size_t i = 0; i < changed->size(); ++i) {
    const tk::Rect& rect = (*changed)[i];
    damage[i] = {rect.left, rect.top, rect.width, rect.height};
  }
  return static_cast<int>(changed->size());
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
                                    textScaleChanged,
                                    prepare_frame};

}  // namespace

extern "C" TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  return &kInterface;
}
