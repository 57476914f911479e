/* A baseline of the whole-process benchmark: the bare red window that also draws the woodblock picture with
 * librsvg and the merit line in the CJK font with Pango, the picture and text machinery tokbell's first frame
 * needs. Usage: picture_text_window WOODBLOCK.svg */
#include <gtk/gtk.h>
#include <librsvg/rsvg.h>

static RsvgHandle* woodblock;

static gboolean draw_cb(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)data;
  const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 0x84 / 255.0, 0x20 / 255.0, 0x29 / 255.0);
  cairo_paint(cr);
  if (woodblock) {
    const RsvgRectangle place = {width / 2.0 - 50, height / 2.0 - 50, 100, 100};
    rsvg_handle_render_document(woodblock, cr, &place, NULL);
  }
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "当前功德: 0");
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC 20px");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 16, 16);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) woodblock = rsvg_handle_new_from_file(argv[1], NULL);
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
