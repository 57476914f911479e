/* The desktop application: keeps the command line and opens the one window that hosts the engine's view. */
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define MY_TYPE_APPLICATION (my_application_get_type())
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

/* Returns: (transfer full) a new application with the application id, non-unique. */
MyApplication* my_application_new(void);

G_END_DECLS
