// Preloaded into tokbell: the first cairo_save() the application library makes and the first launch the
// link opener asks GIO for throw, as a fault in the library's or the plugin's own code would.
#include <cairo.h>
#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Whether the call came from the shared library whose file name ends in `library`.
bool calledFrom(const void* return_address, const char* library) {
  Dl_info info{};
  if (dladdr(return_address, &info) == 0 || info.dli_fname == nullptr) return false;
  const std::size_t length = std::strlen(info.dli_fname), suffix = std::strlen(library);
  return length >= suffix && std::strcmp(info.dli_fname + length - suffix, library) == 0;
}

template <class Fn>
Fn realFunction(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool drawing_failed = false;
bool launch_failed = false;

// Only tokbell is probed: what it starts (the browser, GStreamer's plugin scanner) must not inherit the
// probe, which a sanitized build cannot load into a program without the sanitizer runtime. Runs before any
// thread does.
__attribute__((constructor)) void keep_the_probe_to_this_process() {
  unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void cairo_save(cairo_t* cr) {
  if (!drawing_failed && calledFrom(__builtin_return_address(0), "/libtokbell_core.so")) {
    drawing_failed = true;
    throw std::runtime_error("the probe failed a drawing");
  }
  realFunction<void (*)(cairo_t*)>("cairo_save")(cr);
}

extern "C" __attribute__((visibility("default"))) void g_app_info_launch_default_for_uri_async(
    const char* uri, GAppLaunchContext* context, GCancellable* cancellable, GAsyncReadyCallback callback,
    gpointer user_data) {
  if (!launch_failed && calledFrom(__builtin_return_address(0), "/libtokbell_link.so")) {
    launch_failed = true;
    throw std::runtime_error("the probe failed a launch");
  }
  using Launch = void (*)(const char*, GAppLaunchContext*, GCancellable*, GAsyncReadyCallback, gpointer);
  realFunction<Launch>("g_app_info_launch_default_for_uri_async")(uri, context, cancellable, callback,
                                                                  user_data);
}
