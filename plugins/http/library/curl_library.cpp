/*
 * Loads libcurl with dlopen and hands out a table of its functions, so the program calls libcurl
 * through pointers rather than linked symbols. The first caller triggers the load and the global
 * initialisation; later callers get the same stored result.
 */
#include "plugins/http/library/curl_library.h"

#include <dlfcn.h>

#include "toolkit/foundation/shared_library.h"

namespace tokbell {

namespace {

const CurlApi* open() {
  // RTLD_NOW binds the functions libcurl itself needs here, so an unresolvable one gives null now,
  // not a crash in mid-request. RTLD_LOCAL keeps its symbols out of later libraries' lookups.
  void* library = dlopen(TOKBELL_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  // Static because its address is returned and must outlive this call.
  static CurlApi api;
  // The chain stops at the first symbol that fails, leaving later pointers null; such a
  // half-filled table is never returned.
  const bool complete = tk::resolveSymbol(library, "curl_global_init", api.global_init) &&
                        tk::resolveSymbol(library, "curl_easy_init", api.easy_init) &&
                        tk::resolveSymbol(library, "curl_easy_setopt", api.easy_setopt) &&
                        tk::resolveSymbol(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        tk::resolveSymbol(library, "curl_easy_strerror", api.easy_strerror) &&
                        tk::resolveSymbol(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        tk::resolveSymbol(library, "curl_multi_init", api.multi_init) &&
                        tk::resolveSymbol(library, "curl_multi_add_handle", api.multi_add_handle) &&
                        tk::resolveSymbol(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                        tk::resolveSymbol(library, "curl_multi_perform", api.multi_perform) &&
                        tk::resolveSymbol(library, "curl_multi_poll", api.multi_poll) &&
                        tk::resolveSymbol(library, "curl_multi_timeout", api.multi_timeout) &&
                        tk::resolveSymbol(library, "curl_multi_info_read", api.multi_info_read) &&
                        tk::resolveSymbol(library, "curl_multi_strerror", api.multi_strerror) &&
                        tk::resolveSymbol(library, "curl_multi_cleanup", api.multi_cleanup) &&
                        tk::resolveSymbol(library, "curl_share_init", api.share_init) &&
                        tk::resolveSymbol(library, "curl_share_setopt", api.share_setopt) &&
                        tk::resolveSymbol(library, "curl_share_cleanup", api.share_cleanup);
  // Never cleaned up or closed: the worker that uses it stops only at exit.
  if (!complete || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curlApi() {
  // The language runs this initialiser once, even when threads race here. A null is kept too: a
  // failed load is not retried until the program restarts.
  static const CurlApi* const api = open();
  return api;
}

}  // namespace tokbell
