/* The bare baseline of the whole-process benchmark: a GTK 3 window of tokbell's size and title, painted in
 * tokbell's brand red. */
#include <gtk/gtk.h>

static gboolean draw_cb(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget;
  (void)data;
  cairo_set_source_rgb(cr, 0x84 / 255.0, 0x20 / 255.0, 0x29 / 255.0);
  cairo_paint(cr);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tokbell");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(draw_cb), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
