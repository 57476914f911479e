// Asks GIO for g_application_get_default()'s id through dlopen, without linking GIO's symbols.
#include "plugins/path_provider/library/application_id.h"

#include <dlfcn.h>
#include <glib.h>

#include <memory>

#include "toolkit/foundation/shared_library.h"

namespace tokbell {

namespace {

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// The two GIO calls, declared by hand so that no GIO header or link is needed.
using GetDefaultApplicationFn = void* (*)();
using GetApplicationIdFn = const char* (*)(void*);

LibraryHandle openFirst(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL)) return LibraryHandle(handle);
  }
  return nullptr;
}

}  // namespace

ApplicationIdQuery::ApplicationIdQuery(std::vector<std::string> gio_library_names)
    : gio_library_names_(std::move(gio_library_names)) {}

std::optional<std::string> ApplicationIdQuery::get() {
  if (!found_) found_ = askGio();
  return found_;
}

std::optional<std::string> ApplicationIdQuery::askGio() const {
  LibraryHandle gio = openFirst(gio_library_names_);
  if (!gio) return std::nullopt;
  GetDefaultApplicationFn get_default = nullptr;
  GetApplicationIdFn get_id = nullptr;
  if (!tk::resolveSymbol(gio.get(), "g_application_get_default", get_default) ||
      !tk::resolveSymbol(gio.get(), "g_application_get_application_id", get_id))
    return std::nullopt;
  void* application = get_default();
  if (application == nullptr) return std::nullopt;
  const char* id = get_id(application);
  if (id == nullptr) return std::nullopt;
  // GIO only accepts ASCII ids; anything else is not a name we can trust for a folder.
  if (!g_utf8_validate(id, -1, nullptr)) return std::nullopt;
  return std::string(id);
}

}  // namespace tokbell
