/* What a test host may do with the engine's core: make the messenger and registrars a view would make. */
#pragma once

#include "tokbell_engine/tb_library.h"
#include "tokbell_engine/tb_messenger.h"
#include "tokbell_engine/tb_plugin_registrar.h"

G_BEGIN_DECLS

/* Posts fn(data) as a later task of the test host's loop. */
typedef void (*TbTestingPostFn)(void* poster, TbTaskFn fn, void* data);

/* Returns: (transfer full) a messenger that delivers through `post`. */
TbMessenger* tb_testing_messenger_new(TbTestingPostFn post, void* poster);

/* Sends `message` on `channel` as the library would; `reply` runs later with the answer, or with NULL when
 * nobody handles the channel. */
void tb_testing_messenger_send(TbMessenger* messenger, const gchar* channel, GBytes* message, TbReplyFn reply,
                               gpointer user_data);

/* Returns: (transfer full) a registrar for `plugin_name` on `messenger`. */
TbPluginRegistrar* tb_testing_plugin_registrar_new(const gchar* plugin_name, TbMessenger* messenger,
                                                   const gchar* asset_dir);

G_END_DECLS
