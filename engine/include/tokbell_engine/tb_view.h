/* The engine's view: a widget that runs the application library, draws its frames and is the plugin registry.
 */
#pragma once

#include <gtk/gtk.h>

#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_plugin_registry.h"
#include "tokbell_engine/tb_project.h"

G_BEGIN_DECLS

#define TB_TYPE_VIEW (tb_view_get_type())
TB_EXPORT G_DECLARE_FINAL_TYPE(TbView, tb_view, TB, VIEW, GtkDrawingArea)

/* Returns: (transfer floating) a view that, once realized in a window, loads lib/libtokbell_core.so beside
 * the executable and runs it with `project`'s settings. The view keeps what it needs of `project`.
 *
 * Signal "library-failed" (TbView* view, const gchar* reason, gpointer user_data): the library cannot be
 * started (missing, or lacking its entry points); `reason` is one line naming the file. The view then stays
 * empty; ending the program is its owner's choice. */
TB_EXPORT TbView* tb_view_new(TbProject* project);

G_END_DECLS
