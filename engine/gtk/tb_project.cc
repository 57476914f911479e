// The project: holds a copy of the entry-point arguments until the view starts the library.
#include "tokbell_engine/tb_project.h"

#include "engine/gtk/tb_bundle.h"

struct _TbProject {
  GObject parent_instance;

  gchar** entrypoint_arguments;  // (owned) NULL-terminated, never NULL
  gchar* asset_dir;              // (owned) data/ beside the executable
};

G_DEFINE_TYPE(TbProject, tb_project, G_TYPE_OBJECT)

// Implements GObject::dispose.
static void tb_project_dispose(GObject* object) {
  TbProject* self = TB_PROJECT(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  g_clear_pointer(&self->asset_dir, g_free);
  G_OBJECT_CLASS(tb_project_parent_class)->dispose(object);
}

// Installs the class's overrides.
static void tb_project_class_init(TbProjectClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = tb_project_dispose;
}

// Starts with an empty argument vector, so the library always gets a valid argv.
static void tb_project_init(TbProject* self) {
  self->entrypoint_arguments = g_new0(gchar*, 1);
  self->asset_dir = g_strdup(tb::assetBundleDir().c_str());
}

TbProject* tb_project_new(void) {
  return TB_PROJECT(g_object_new(TB_TYPE_PROJECT, nullptr));
}

void tb_project_set_entrypoint_arguments(TbProject* self, gchar** arguments) {
  g_return_if_fail(TB_IS_PROJECT(self));
  gchar** copy = arguments != nullptr ? g_strdupv(arguments) : g_new0(gchar*, 1);
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = copy;
}

const gchar* const* tb_project_get_entrypoint_arguments(TbProject* self) {
  g_return_val_if_fail(TB_IS_PROJECT(self), nullptr);
  // After dispose the vector is gone; an empty one keeps the promise of "never NULL".
  static const gchar* const kNoArguments[] = {nullptr};
  return self->entrypoint_arguments != nullptr ? self->entrypoint_arguments : kNoArguments;
}

const gchar* tb_project_get_asset_dir(TbProject* self) {
  g_return_val_if_fail(TB_IS_PROJECT(self), nullptr);
  return self->asset_dir != nullptr ? self->asset_dir : "";
}
