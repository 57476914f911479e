// The application class: the command-line hook, activation with its title-bar rule, and dispose.
#include "shell/my_application.h"

#include <cstdlib>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/generated_plugin_registrant.h"
#include "shell/window_geometry.h"
#include "tokbell_engine/tokbell_engine.h"

struct _MyApplication {
  GtkApplication parent_instance;

  // (owned) the command-line arguments after the program name, byte for byte; NULL until the command-line
  // hook runs and again after dispose.
  gchar** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

// Handles win.close: closes the window as the window manager's close button does.
static void close_activated_cb(GSimpleAction*, GVariant*, gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
}

// Ctrl+W and Ctrl+Q close the window; GTK handles them before the view sees the key.
static void add_close_shortcuts(GtkApplication* application, GtkWindow* window) {
  static const GActionEntry kEntries[] = {{"close", close_activated_cb, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(window), kEntries, G_N_ELEMENTS(kEntries), window);
  static const gchar* const kAccels[] = {"<Primary>w", "<Primary>q", nullptr};
  gtk_application_set_accels_for_action(application, "win.close", kAccels);
}

// The window's data key of the bundle's folder of icon pictures, one PNG file per size.
static constexpr const char* kBundleIconsKey = "tokbell-bundle-icons";

// Reads the PNG picture at `path`, naming its format: the content sniffing behind gdk_pixbuf_new_from_file
// needs the desktop's MIME database, which a bare session may lack.
static GdkPixbuf* load_png(const gchar* path, GError** error) {
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &contents, &length, error)) return nullptr;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", error);
  if (loader == nullptr) return nullptr;
  if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(contents), length, error)) {
    gdk_pixbuf_loader_close(loader, nullptr);
    return nullptr;
  }
  if (!gdk_pixbuf_loader_close(loader, error)) return nullptr;
  return GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
}

// The application's icon for the window manager and the dock, from the bundle's pictures of the woodblock
// rendered at build time, the installed copy's as well: GDK reads PNG by itself, where the SVG icon (or an
// icon theme's pick of it) would load librsvg into the process for a picture the program already draws.
static void set_window_icon(GtkWindow* window) {
  const auto* folder = static_cast<const gchar*>(g_object_get_data(G_OBJECT(window), kBundleIconsKey));
  // A bundle without its pictures fails louder elsewhere; the icon is not worth a line of its own.
  g_autoptr(GDir) entries = g_dir_open(folder, 0, nullptr);
  if (entries == nullptr) return;
  GList* icons = nullptr;
  for (const gchar* name; (name = g_dir_read_name(entries)) != nullptr;) {
    if (!g_str_has_suffix(name, ".png")) continue;
    g_autofree gchar* path = g_build_filename(folder, name, nullptr);
    g_autoptr(GError) error = nullptr;
    GdkPixbuf* icon = load_png(path, &error);
    if (icon == nullptr) {
      g_warning("No window icon from %s: %s", name, error->message);
      continue;
    }
    icons = g_list_append(icons, icon);
  }
  if (icons != nullptr) gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

// Whether the window gets a header bar: everywhere except on an X11 screen whose window manager is not
// GNOME Shell, where the window manager's own decorations and a plain title fit in better.
static gboolean wants_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) return FALSE;
  }
#else
  (void)window;
#endif
  return TRUE;
}

// Signal handler for GdkFrameClock::after-paint, once: the window's first frame is on screen.
static void first_frame_painted_cb(GdkFrameClock* clock, gpointer window) {
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(first_frame_painted_cb), window);
  // Looking the icon up reads the icon theme, which the first frame does not need.
  set_window_icon(GTK_WINDOW(window));
}

// Signal handler for TbView::library-failed: a window without its program is no use, so the run ends at
// once, with one line and the failure status.
static void library_failed_cb(TbView*, const gchar* reason, gpointer) {
  g_printerr("tokbell: cannot start the application library: %s\n", reason);
  exit(EXIT_FAILURE);
}

// Implements GApplication::activate.
static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (wants_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, TOKBELL_APP_TITLE);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, TOKBELL_APP_TITLE);
  }

  gtk_window_set_default_size(window, tokbell::kDefaultWindowWidth, tokbell::kDefaultWindowHeight);
  add_close_shortcuts(GTK_APPLICATION(application), window);
  gtk_widget_show(GTK_WIDGET(window));
  g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window)), "after-paint",
                   G_CALLBACK(first_frame_painted_cb), window);
#ifdef GDK_WINDOWING_WAYLAND
  // A non-unique application never owns its id on the session bus, so GTK would name the toplevel after the
  // program; Wayland docks find the desktop entry by the application id.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (GDK_IS_WAYLAND_WINDOW(surface)) gdk_wayland_window_set_application_id(surface, TOKBELL_APP_ID);
#endif

  TbProject* project = tb_project_new();
  tb_project_set_entrypoint_arguments(project, self->entrypoint_arguments);
  g_object_set_data_full(G_OBJECT(window), kBundleIconsKey,
                         g_build_filename(tb_project_get_asset_dir(project), "icons", nullptr), g_free);

  TbView* view = tb_view_new(project);
  g_signal_connect(view, "library-failed", G_CALLBACK(library_failed_cb), nullptr);
  // Becomes the window's minimum size hint, title bar included.
  gtk_widget_set_size_request(GTK_WIDGET(view), tokbell::kMinimumViewWidth, tokbell::kMinimumViewHeight);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  register_plugins(TB_PLUGIN_REGISTRY(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));

  g_object_unref(project);
}

// Implements GApplication::local_command_line: keeps the arguments untouched for the engine and handles the
// whole command line here, so GApplication neither parses nor consumes any of them.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  gchar** given = *arguments;
  // Everything after the program name; an argument vector without even a program name keeps nothing.
  gchar** kept = given != nullptr && given[0] != nullptr ? g_strdupv(given + 1) : g_new0(gchar*, 1);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  self->entrypoint_arguments = kept;

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

// Implements GObject::dispose.
static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

// Installs the class's three overrides.
static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

// Nothing to set up: the arguments arrive with the command-line hook.
static void my_application_init(MyApplication*) {}

MyApplication* my_application_new(void) {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", TOKBELL_APP_ID, "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}
