// A stand-in for libtokbell_core.so whose interface table lacks one entry, the last: the one the view calls
// to get each asked-for frame ready. A check that stops short of the table's end lets it through to a crash
// at the first frame, which a new size asks for as in the app.
#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_library.h"

namespace {

const TbHostApi* host = nullptr;

void attach(const TbHostApi* given) {
  host = given;
}
void registerServices() {}
void entry(int, const char* const*) {}
void draw(cairo_t*, double, double, double, int64_t) {}
void pointer(const TbPointerEvent*) {}
int key(const TbKeyEvent*) {
  return 0;
}
void metricsChanged(double, double, double) {
  host->schedule_frame(host->host);
}
void semanticsEnabled(int) {}
int semanticsAction(uint64_t, TbSemanticsAction) {
  return 0;
}
int semanticsFocus(uint64_t) {
  return 0;
}
void textScaleChanged(double) {}

const TbLibraryInterface kTable{TB_LIBRARY_INTERFACE_VERSION,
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
                                nullptr};

}  // namespace

extern "C" TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  return &kTable;
}
