// Preloaded into the shell: once its window shows the view, writes what GTK holds about that window to the
// file named by TB_WINDOW_PROBE_REPORT, one "key value" line each, then resizes the window to
// TB_WINDOW_PROBE_RESIZE ("WxH") when it is set. Works the same under X11 and Wayland.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

const char* typeName(gpointer instance) {
  return instance ? G_OBJECT_TYPE_NAME(instance) : "none";
}

// The header bar's close button: GTK puts it in the bar's decoration box as a "titlebutton close" button.
void findCloseButton(GtkWidget* widget, gpointer found) {
  auto** result = static_cast<GtkWidget**>(found);
  if (*result != nullptr) return;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  if (GTK_IS_BUTTON(widget) && gtk_style_context_has_class(style, "titlebutton") &&
      gtk_style_context_has_class(style, "close") && gtk_widget_get_mapped(widget)) {
    *result = widget;
    return;
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), findCloseButton, found);
}

std::string describe(GtkWindow* window) {
  std::string report;
  auto add = [&](const std::string& key, const std::string& value) { report += key + " " + value + "\n"; };
  add("display", typeName(gdk_display_get_default()));
  const gchar* title = gtk_window_get_title(window);
  add("window-title", title ? title : "(none)");
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  add("default-size", std::to_string(width) + "x" + std::to_string(height));
  add("child", typeName(gtk_bin_get_child(GTK_BIN(window))));
  add("focus", typeName(gtk_window_get_focus(window)));
  GtkWidget* titlebar = gtk_window_get_titlebar(window);
  add("titlebar", typeName(titlebar));
  if (titlebar && GTK_IS_HEADER_BAR(titlebar)) {
    GtkHeaderBar* bar = GTK_HEADER_BAR(titlebar);
    const gchar* bar_title = gtk_header_bar_get_title(bar);
    add("titlebar-title", bar_title ? bar_title : "(none)");
    add("titlebar-visible", gtk_widget_get_visible(titlebar) ? "yes" : "no");
    add("show-close-button", gtk_header_bar_get_show_close_button(bar) ? "yes" : "no");
    GtkWidget* close = nullptr;
    findCloseButton(titlebar, &close);
    if (close) {
      GtkAllocation allocation;
      gtk_widget_get_allocation(close, &allocation);
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(close, GTK_WIDGET(window), 0, 0, &x, &y);
      add("close-button", std::to_string(x) + " " + std::to_string(y) + " " +
                              std::to_string(allocation.width) + " " + std::to_string(allocation.height));
    } else {
      add("close-button", "none");
    }
  }
  return report;
}

// Whether the window is laid out: a header bar's buttons get their real size after the first map.
bool laidOut(GtkWindow* window) {
  GtkWidget* titlebar = gtk_window_get_titlebar(window);
  if (titlebar == nullptr || !GTK_IS_HEADER_BAR(titlebar)) return true;
  GtkWidget* close = nullptr;
  findCloseButton(titlebar, &close);
  return close != nullptr && gtk_widget_get_allocated_width(close) > 1;
}

// Looks for the application window once it is mapped and laid out with the view inside; reports once. A
// window that never lays out its close button is reported as it is after about ten seconds.
gboolean probe_cb(gpointer) {
  static int polls = 0;
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* shown = nullptr;
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (GTK_IS_APPLICATION_WINDOW(window) && gtk_widget_get_mapped(GTK_WIDGET(window)) && child &&
        gtk_widget_get_mapped(child))
      shown = window;
  }
  g_list_free(toplevels);
  if (shown == nullptr) return G_SOURCE_CONTINUE;
  if (!laidOut(shown) && ++polls < 200) return G_SOURCE_CONTINUE;
  const std::string report = describe(shown);
  const char* path = g_getenv("TB_WINDOW_PROBE_REPORT");
  const std::string partial = std::string(path) + ".partial";
  if (FILE* out = std::fopen(partial.c_str(), "w")) {
    std::fputs(report.c_str(), out);
    std::fclose(out);
    std::rename(partial.c_str(), path);  // the test never reads half a report
  }
  // Then asks for the size a test gives, as a user dragging the window's corner would.
  int width = 0, height = 0;
  if (const char* size = g_getenv("TB_WINDOW_PROBE_RESIZE");
      size && std::sscanf(size, "%dx%d", &width, &height) == 2)
    gtk_window_resize(shown, width, height);
  return G_SOURCE_REMOVE;
}

__attribute__((constructor)) void install_probe() {
  if (g_getenv("TB_WINDOW_PROBE_REPORT") != nullptr) g_timeout_add(50, probe_cb, nullptr);
}

}  // namespace
