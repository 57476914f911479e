// Facilities whose libraries a run may never need (HTTP with its TLS stack, the SVG fallback, GIO's
// application id) open them at their first use instead of linking them.
#pragma once

#include <dlfcn.h>

namespace tk {

// Sets `into` to the entry point `name` of a library opened with dlopen; false when the library lacks it.
template <class Function>
bool resolveSymbol(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

}  // namespace tk
