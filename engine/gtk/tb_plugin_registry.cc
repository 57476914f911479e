// The plugin registry interface: implemented by the view.
#include "tokbell_engine/tb_plugin_registry.h"

G_DEFINE_INTERFACE(TbPluginRegistry, tb_plugin_registry, G_TYPE_OBJECT)

// Implements GTypeInterface initialisation: the interface has no default implementation.
static void tb_plugin_registry_default_init(TbPluginRegistryInterface*) {}

TbPluginRegistrar* tb_plugin_registry_get_registrar_for_plugin(TbPluginRegistry* registry,
                                                               const gchar* name) {
  g_return_val_if_fail(TB_IS_PLUGIN_REGISTRY(registry), nullptr);
  g_return_val_if_fail(name != nullptr, nullptr);
  TbPluginRegistryInterface* iface = TB_PLUGIN_REGISTRY_GET_IFACE(registry);
  g_return_val_if_fail(iface->get_registrar_for_plugin != nullptr, nullptr);
  return iface->get_registrar_for_plugin(registry, name);
}
