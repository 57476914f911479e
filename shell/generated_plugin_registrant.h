/* Registration of the native plugins with the view; the source is generated from the build's plugin list. */
#pragma once

#include "tokbell_engine/tb_plugin_registry.h"

G_BEGIN_DECLS

/* Registers each native plugin in the list's order with a registrar from `registry`, then releases the
 * registrars in reverse order. */
void register_plugins(TbPluginRegistry* registry);

G_END_DECLS
