#include "toolkit/painting/rsvg_library.h"

#include <dlfcn.h>

namespace tk {

namespace {

template <class Function>
bool resolve(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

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
  opened.complete = resolve(library, "rsvg_handle_new_from_file", opened.api.new_from_file) &&
                    resolve(library, "rsvg_handle_render_document", opened.api.render_document);
  if (!opened.complete) opened.error = std::string(TOKBELL_RSVG_SONAME) + " lacks an entry point it needs";
  // Never closed: the handles made with it live until exit.
  return opened;
}

}  // namespace

const RsvgApi* rsvgApi(std::string* error) {
  static const Opened opened = open();
  if (!opened.complete && error) *error = opened.error;
  return opened.complete ? &opened.api : nullptr;
}

}  // namespace tk
