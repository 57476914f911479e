/*
 * Keeps one process-wide result of a run-time library load: two resolved entry points, or the
 * reason there are none. The accessor holds it in a static, so success and failure alike are
 * settled by the first call.
 */
#include "toolkit/painting/rsvg_library.h"

#include <dlfcn.h>

#include "toolkit/foundation/shared_library.h"

namespace tk {

namespace {

struct Opened {
  RsvgApi api{};
  bool complete = false;
  std::string error;
};

Opened open() {
  Opened opened;
  void* library = dlopen(TOKBELL_RSVG_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    opened.error = dlerror();
    return opened;
  }
  // The && stops at the first symbol that fails, so a partly filled table is never handed out.
  opened.complete = resolveSymbol(library, "rsvg_handle_new_from_file", opened.api.new_from_file) &&
                    resolveSymbol(library, "rsvg_handle_render_document", opened.api.render_document);
  if (!opened.complete) opened.error = std::string(TOKBELL_RSVG_SONAME) + " lacks an entry point it needs";
  // Never closed: the handles made with it live until exit.
  return opened;
}

}  // namespace

const RsvgApi* rsvgApi(std::string* error) {
  // Initialised once, even when threads race here; a failed load is not tried again.
  static const Opened opened = open();
  if (!opened.complete && error) *error = opened.error;
  return opened.complete ? &opened.api : nullptr;
}

}  // namespace tk
