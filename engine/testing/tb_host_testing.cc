/*
 * Thin wrappers over the engine's private messenger and registrar functions, so a caller can
 * supply its own post function and needs no view.
 */
#include "engine/testing/tb_host_testing.h"

#include "engine/core/tb_messenger-private.h"
#include "engine/core/tb_plugin_registrar-private.h"

TbMessenger* tb_testing_messenger_new(TbTestingPostFn post, void* poster) {
  return tb_messenger_new(post, poster);
}

// By TbReplyFn's contract, `reply` gets NULL and size 0 when no plugin handles `channel`.
void tb_testing_messenger_send(TbMessenger* messenger, const gchar* channel, GBytes* message, TbReplyFn reply,
                               gpointer user_data) {
  tb_messenger_send(messenger, channel, message, reply, user_data);
}

// Takes directly what the registrar's three getters report, without a registry.
TbPluginRegistrar* tb_testing_plugin_registrar_new(const gchar* plugin_name, TbMessenger* messenger,
                                                   const gchar* asset_dir) {
  return tb_plugin_registrar_new(plugin_name, messenger, asset_dir);
}
