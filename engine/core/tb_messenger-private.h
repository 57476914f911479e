/* The engine's side of the messenger: creation and the library's sending half. */
#pragma once

#include "tokbell_engine/tb_library.h"
#include "tokbell_engine/tb_messenger.h"

G_BEGIN_DECLS

/* Posts fn(data) as a later task of the UI loop. */
typedef void (*TbPostFn)(void* poster, TbTaskFn fn, void* data);

/* Returns: (transfer full) a messenger that delivers through `post`. */
TbMessenger* tb_messenger_new(TbPostFn post, void* poster);

/* Sends `message` on `channel`; `reply` runs later with the answer, or with NULL when nobody handles the
 * channel. */
void tb_messenger_send(TbMessenger* self, const gchar* channel, GBytes* message, TbReplyFn reply,
                       gpointer user_data);

G_END_DECLS
