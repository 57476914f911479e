// Preloaded into the shell: makes g_application_register fail the way GIO reports a failure.
#include <gio/gio.h>

extern "C" __attribute__((visibility("default"))) gboolean g_application_register(GApplication*,
                                                                                  GCancellable*,
                                                                                  GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the test refused the registration");
  return FALSE;
}
