/* The plugin registry: where the shell obtains each native plugin's registrar, by plugin name. */
#pragma once

#include <glib-object.h>

#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_plugin_registrar.h"

G_BEGIN_DECLS

#define TB_TYPE_PLUGIN_REGISTRY (tb_plugin_registry_get_type())
TB_EXPORT G_DECLARE_INTERFACE(TbPluginRegistry, tb_plugin_registry, TB, PLUGIN_REGISTRY, GObject)

struct _TbPluginRegistryInterface {
  GTypeInterface g_iface; /* the parent interface */

  /* Returns: (transfer full) a registrar for the plugin named `name`. */
  TbPluginRegistrar* (*get_registrar_for_plugin)(TbPluginRegistry* registry, const gchar* name);
};

/* Returns: (transfer full) a new reference to a registrar for the plugin named `name`; the caller releases it
 * once the plugin has registered. */
TB_EXPORT TbPluginRegistrar* tb_plugin_registry_get_registrar_for_plugin(TbPluginRegistry* registry,
                                                                         const gchar* name);

G_END_DECLS
