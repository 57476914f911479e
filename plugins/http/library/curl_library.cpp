#include "plugins/http/library/curl_library.h"

#include <dlfcn.h>

namespace tokbell {

namespace {

template <class Function>
bool resolve(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

const CurlApi* open() {
  void* library = dlopen(TOKBELL_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static CurlApi api;
  const bool complete = resolve(library, "curl_global_init", api.global_init) &&
                        resolve(library, "curl_easy_init", api.easy_init) &&
                        resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                        resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        resolve(library, "curl_easy_strerror", api.easy_strerror) &&
                        resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        resolve(library, "curl_multi_init", api.multi_init) &&
                        resolve(library, "curl_multi_setopt", api.multi_setopt) &&
                        resolve(library, "curl_multi_add_handle", api.multi_add_handle) &&
                        resolve(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                        resolve(library, "curl_multi_socket_action", api.multi_socket_action) &&
                        resolve(library, "curl_multi_info_read", api.multi_info_read) &&
                        resolve(library, "curl_multi_strerror", api.multi_strerror) &&
                        resolve(library, "curl_multi_cleanup", api.multi_cleanup);
  // Never cleaned up or closed: transfers may still be ending while the process exits.
  if (!complete || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curlApi() {
  static const CurlApi* const api = open();
  return api;
}

}  // namespace tokbell
