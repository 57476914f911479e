// Process entry: runs the application until its window closes and returns the run's status.
#include "shell/my_application.h"

// Signal handler for GApplication::startup, run after GTK has opened the display.
static void display_opened_cb(GApplication*, gpointer) {
  g_unsetenv("GDK_GL");
}

int main(int argc, char** argv) {
  // The program draws with cairo only, yet GDK's X11 backend probes GLX while it opens the display, which
  // maps Mesa's GL driver (about 50 MiB) and slows the start. GDK reads the switch only then; it is taken
  // away again so that programs started from here (the browser) do not inherit it. A choice of the user's
  // own stands.
  const gboolean gl_chosen = g_getenv("GDK_GL") != nullptr;
  if (!gl_chosen) g_setenv("GDK_GL", "disable", TRUE);
  MyApplication* application = my_application_new();
  if (!gl_chosen) g_signal_connect(application, "startup", G_CALLBACK(display_opened_cb), nullptr);
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}
