// A registrar: the messenger and asset folder that one native plugin registers with.
#include "engine/core/tb_plugin_registrar-private.h"

struct _TbPluginRegistrar {
  GObject parent_instance;

  gchar* plugin_name;      // the name the registrar was requested under
  TbMessenger* messenger;  // a reference to the view's messenger
  gchar* asset_dir;        // the asset bundle's folder
};

G_DEFINE_TYPE(TbPluginRegistrar, tb_plugin_registrar, G_TYPE_OBJECT)

// Implements GObject::dispose.
static void tb_plugin_registrar_dispose(GObject* object) {
  TbPluginRegistrar* self = TB_PLUGIN_REGISTRAR(object);
  // Clearing also nulls each field, so a repeated dispose does nothing and the getters return null
  // afterwards.
  g_clear_object(&self->messenger);
  g_clear_pointer(&self->plugin_name, g_free);
  g_clear_pointer(&self->asset_dir, g_free);
  G_OBJECT_CLASS(tb_plugin_registrar_parent_class)->dispose(object);
}

static void tb_plugin_registrar_class_init(TbPluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = tb_plugin_registrar_dispose;
}

// Nothing to set up: GObject zeroes the fields and tb_plugin_registrar_new fills them in.
static void tb_plugin_registrar_init(TbPluginRegistrar*) {}

TbPluginRegistrar* tb_plugin_registrar_new(const gchar* plugin_name, TbMessenger* messenger,
                                           const gchar* asset_dir) {
  // Checked before the object is created, so a bad messenger returns null with nothing to clean
  // up.
  g_return_val_if_fail(TB_IS_MESSENGER(messenger), nullptr);
  auto* self = TB_PLUGIN_REGISTRAR(g_object_new(TB_TYPE_PLUGIN_REGISTRAR, nullptr));
  self->plugin_name = g_strdup(plugin_name);
  // The registrar's own reference keeps the messenger alive for as long as the plugin holds the
  // registrar. Both strings are copied, so the caller keeps its own.
  self->messenger = TB_MESSENGER(g_object_ref(messenger));
  self->asset_dir = g_strdup(asset_dir);
  return self;
}

TbMessenger* tb_plugin_registrar_get_messenger(TbPluginRegistrar* self) {
  g_return_val_if_fail(TB_IS_PLUGIN_REGISTRAR(self), nullptr);
  // No reference is added: the caller borrows the messenger and must take a reference to keep it
  // beyond the registrar. The strings returned below are borrowed in the same way.
  return self->messenger;
}

const gchar* tb_plugin_registrar_get_asset_dir(TbPluginRegistrar* self) {
  g_return_val_if_fail(TB_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->asset_dir;
}

const gchar* tb_plugin_registrar_get_plugin_name(TbPluginRegistrar* self) {
  g_return_val_if_fail(TB_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->plugin_name;
}
