// dlopen of libtokbell_core.so, its exported table and the checks that catch a mismatched build.
#include "engine/gtk/tb_application_library.h"

#include <dlfcn.h>

namespace tb {

// Turns a path into a checked interface table by opening the library, looking up its one exported
// function and calling it; each step that fails leaves its reason in `error`, and a library
// already opened is closed again.
const TbLibraryInterface* loadApplicationLibrary(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    *error = dlerror();
    return nullptr;
  }
  dlerror();
  auto get_interface = reinterpret_cast<TbLibraryInterfaceFn>(dlsym(handle, TB_LIBRARY_INTERFACE_SYMBOL));
  if (get_interface == nullptr) {
    *error = path + " does not export " TB_LIBRARY_INTERFACE_SYMBOL;
    dlclose(handle);
    return nullptr;
  }
  const TbLibraryInterface* table = get_interface();
  // The version is compared before any entry is read, since a table of another version may be laid
  // out differently and its fields would mean something else.
  if (table == nullptr || table->version != TB_LIBRARY_INTERFACE_VERSION) {
    *error = path + " was built for another version of the engine interface";
    dlclose(handle);
    return nullptr;
  }
  if (!table->attach || !table->register_services || !table->entry || !table->draw || !table->pointer ||
      !table->key || !table->metrics_changed || !table->semantics_enabled || !table->semantics_action ||
      !table->semantics_focus || !table->prepare_frame) {
    *error = path + " leaves entries of its interface table empty";
    dlclose(handle);
    return nullptr;
  }
  return table;
}

}  // namespace tb
