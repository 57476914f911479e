/* An engine project: the settings a view runs the application library with. */
#pragma once

#include <glib-object.h>

#include "tokbell_engine/tb_export.h"

G_BEGIN_DECLS

#define TB_TYPE_PROJECT (tb_project_get_type())
TB_EXPORT G_DECLARE_FINAL_TYPE(TbProject, tb_project, TB, PROJECT, GObject)

/* Returns: (transfer full) a project with default settings and no entry-point arguments. */
TB_EXPORT TbProject* tb_project_new(void);

/* Sets the arguments the library's entry receives, in order and unchanged.
 * `arguments`: (transfer none) (nullable) a NULL-terminated vector; the project keeps a copy. */
TB_EXPORT void tb_project_set_entrypoint_arguments(TbProject* self, gchar** arguments);

/* Returns: (transfer none) the entry-point arguments, a NULL-terminated vector (empty, never NULL). */
TB_EXPORT const gchar* const* tb_project_get_entrypoint_arguments(TbProject* self);

/* Returns: (transfer none) the asset bundle's folder the view hands to the library (the one holding
 * "assets/"), data/ beside the executable. */
TB_EXPORT const gchar* tb_project_get_asset_dir(TbProject* self);

G_END_DECLS
