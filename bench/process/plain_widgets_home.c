/* A baseline of the whole-process benchmark: tokbell's home screen the ordinary way, in GTK's own widgets. A
 * top bar with the merit line, a brand-red body with the woodblock picture in its middle, four picture
 * buttons at the bottom right, and two GStreamer players (the knock and the looping chant) prerolled at start
 * and sent to the desktop's default output. A press on the woodblock counts, knocks, starts the chant and
 * bounces the picture 10 pixels up and back over 100 ms, so a press repaints what one of tokbell repaints.
 * Usage: plain_widgets_home ASSET_DIR (the folder holding svg/ and music/) */
#include <gst/gst.h>
#include <gtk/gtk.h>

static GstElement* knock;
static GstElement* chant;
static GtkWidget* merit;
static long count;
static gboolean chanting;
static guint bounce_tick;
static gint64 bounce_start; /* frame time of the bounce's first frame, 0 before it */

static GstElement* player(const char* asset_dir, const char* sound) {
  GstElement* pipeline =
      gst_parse_launch("filesrc name=file ! decodebin ! audioconvert ! audioresample ! autoaudiosink", NULL);
  if (!pipeline) return NULL;
  /* Set on the element: the launch syntax does not unquote a shell-quoted path. */
  gchar* path = g_build_filename(asset_dir, "music", sound, NULL);
  GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
  g_object_set(file, "location", path, NULL);
  gst_object_unref(file);
  g_free(path);
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  return pipeline;
}

/* Loops the chant and lets the knock rest at its end. */
static gboolean bus_cb(GstBus* bus, GstMessage* message, gpointer data) {
  (void)bus;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && data == chant)
    gst_element_seek_simple(chant, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
  return TRUE;
}

/* Lifts the centred picture by half its bottom margin, whole pixels as margins are, and puts it back at the
 * end. */
static gboolean bounce_cb(GtkWidget* widget, GdkFrameClock* clock, gpointer data) {
  (void)data;
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (bounce_start == 0) bounce_start = now;
  const double progress = (double)(now - bounce_start) / 100000.0;
  if (progress >= 1) {
    gtk_widget_set_margin_bottom(widget, 0);
    bounce_tick = 0;
    return G_SOURCE_REMOVE;
  }
  gtk_widget_set_margin_bottom(widget, (int)(2 * 10 * progress + 0.5));
  return G_SOURCE_CONTINUE;
}

static gboolean pressed_cb(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  (void)event;
  (void)data;
  gchar* text = g_strdup_printf("当前功德: %ld", ++count);
  gtk_label_set_text(GTK_LABEL(merit), text);
  g_free(text);
  if (knock) {
    gst_element_seek_simple(knock, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    gst_element_set_state(knock, GST_STATE_PLAYING);
  }
  if (chant && !chanting) {
    chanting = TRUE;
    gst_element_set_state(chant, GST_STATE_PLAYING);
  }
  bounce_start = 0;
  if (!bounce_tick) bounce_tick = gtk_widget_add_tick_callback(widget, bounce_cb, NULL, NULL);
  return TRUE;
}

static GtkWidget* picture(const char* asset_dir, const char* name, int size) {
  gchar* path = g_build_filename(asset_dir, "svg", name, NULL);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path, size, size, NULL);
  GtkWidget* image = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
  if (pixbuf) g_object_unref(pixbuf);
  g_free(path);
  return image;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gst_init(&argc, &argv);
  const char* asset_dir = argc > 1 ? argv[1] : ".";
  knock = player(asset_dir, "tokbell.mp3");
  chant = player(asset_dir, "the_great_compassion_mantra.mp3");
  if (knock) gst_bus_add_watch(gst_element_get_bus(knock), bus_cb, knock);
  if (chant) gst_bus_add_watch(gst_element_get_bus(chant), bus_cb, chant);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "#body { background-color: #842029; }"
                                  "#bar { background-color: #fff8f7; }"
                                  "#merit { font-family: 'Noto Sans CJK SC'; font-size: 20px; }"
                                  "button { background: white; border-radius: 12px; }",
                                  -1, NULL);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tokbell");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_name(bar, "bar");
  gtk_widget_set_size_request(bar, -1, 64);
  merit = gtk_label_new("当前功德: 0");
  gtk_widget_set_name(merit, "merit");
  gtk_widget_set_margin_start(merit, 16);
  gtk_box_pack_start(GTK_BOX(bar), merit, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);

  GtkWidget* body = gtk_event_box_new();
  gtk_widget_set_name(body, "body");
  GtkWidget* layers = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(body), layers);
  GtkWidget* woodblock = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(woodblock), picture(asset_dir, "woodblock.svg", 100));
  gtk_widget_set_halign(woodblock, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(woodblock, GTK_ALIGN_CENTER);
  g_signal_connect(woodblock, "button-press-event", G_CALLBACK(pressed_cb), NULL);
  gtk_container_add(GTK_CONTAINER(layers), woodblock);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  const char* icons[] = {"reset.svg", "loop.svg", "sound.svg", "about.svg"};
  for (int i = 0; i < 4; ++i) {
    GtkWidget* button = gtk_button_new();
    gtk_button_set_image(GTK_BUTTON(button), picture(asset_dir, icons[i], 24));
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
  }
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_valign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_end(buttons, 16);
  gtk_widget_set_margin_bottom(buttons, 16);
  gtk_overlay_add_overlay(GTK_OVERLAY(layers), buttons);
  gtk_box_pack_start(GTK_BOX(column), body, TRUE, TRUE, 0);

  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
