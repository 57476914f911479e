/* Creation of registrars, for the view (and the headless test host). */
#pragma once

#include "tokbell_engine/tb_plugin_registrar.h"

G_BEGIN_DECLS

/* Returns: (transfer full) a registrar for `plugin_name` on `messenger`. */
TbPluginRegistrar* tb_plugin_registrar_new(const gchar* plugin_name, TbMessenger* messenger,
                                           const gchar* asset_dir);

G_END_DECLS
