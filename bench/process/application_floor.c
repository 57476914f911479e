/* The floor baseline of the whole-process benchmark: the bare red window set up the way tokbell sets up its
 * own, with none of its content. A non-unique GtkApplication registered on the session bus, GDK's GL probe
 * switched off, the window shown, then a drawing area added to it and a shared library loaded, as the
 * engine loads the application library. What tokbell takes beyond this is its own drawing and loading.
 * Usage: application_floor LIBRARY.so */
#include <dlfcn.h>
#include <gtk/gtk.h>

static const char* library_path;

static gboolean draw_cb(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget;
  (void)data;
  cairo_set_source_rgb(cr, 0x84 / 255.0, 0x20 / 255.0, 0x29 / 255.0);
  cairo_paint(cr);
  return TRUE;
}

static void activate_cb(GApplication* application, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(application));
  gtk_window_set_title(GTK_WINDOW(window), "Tokbell");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  gtk_widget_show(window);
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(draw_cb), NULL);
  gtk_widget_show(area);
  gtk_container_add(GTK_CONTAINER(window), area);
  if (dlopen(library_path, RTLD_NOW | RTLD_LOCAL) == NULL) g_printerr("application_floor: %s\n", dlerror());
}

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: application_floor LIBRARY.so\n");
    return 2;
  }
  library_path = argv[1];
  g_setenv("GDK_GL", "disable", TRUE);
  GtkApplication* application = gtk_application_new("com.quorrel.tokbell.floor", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activate_cb), NULL);
  /* The library path is ours, not an option for GApplication to parse. */
  char* arguments[] = {argv[0], NULL};
  const int status = g_application_run(G_APPLICATION(application), 1, arguments);
  g_object_unref(application);
  return status;
}
