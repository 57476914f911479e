/* What a native plugin receives when it registers: the messenger and the asset bundle's folder. */
#pragma once

#include <glib-object.h>

#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_messenger.h"

G_BEGIN_DECLS

#define TB_TYPE_PLUGIN_REGISTRAR (tb_plugin_registrar_get_type())
TB_EXPORT G_DECLARE_FINAL_TYPE(TbPluginRegistrar, tb_plugin_registrar, TB, PLUGIN_REGISTRAR, GObject)

/* Returns: (transfer none) the messenger the plugin installs its channel handlers on. */
TB_EXPORT TbMessenger* tb_plugin_registrar_get_messenger(TbPluginRegistrar* self);

/* Returns: (transfer none) the asset bundle's folder (the one holding "assets/"). */
TB_EXPORT const gchar* tb_plugin_registrar_get_asset_dir(TbPluginRegistrar* self);

/* Returns: (transfer none) the name the registrar was requested under. */
TB_EXPORT const gchar* tb_plugin_registrar_get_plugin_name(TbPluginRegistrar* self);

G_END_DECLS
