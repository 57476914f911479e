/*
 * The messenger that carries messages between the application library and native plugins.
 *
 * Plugins install one handler per named channel. A message always reaches its handler as a later event of
 * the GLib main loop, never inside the call that sent it; the handler answers exactly once with
 * tb_messenger_send_response(), at once or later.
 */
#pragma once

#include <glib-object.h>

#include "tokbell_engine/tb_export.h"

G_BEGIN_DECLS

#define TB_TYPE_MESSENGER (tb_messenger_get_type())
TB_EXPORT G_DECLARE_FINAL_TYPE(TbMessenger, tb_messenger, TB, MESSENGER, GObject)

/* An answer yet to be given; owned by the handler until passed to tb_messenger_send_response(). */
typedef struct _TbMessageResponse TbMessageResponse;

typedef void (*TbMessageHandler)(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                                 gpointer user_data);

/* Installs `handler` for `channel`, replacing an earlier one (whose destroy_notify then runs).
 * A NULL handler removes it. */
TB_EXPORT void tb_messenger_set_message_handler_on_channel(TbMessenger* self, const gchar* channel,
                                                           TbMessageHandler handler, gpointer user_data,
                                                           GDestroyNotify destroy_notify);

/* Answers a message. `response`: (transfer full). `reply`: (transfer none) the encoded answer. */
TB_EXPORT void tb_messenger_send_response(TbMessenger* self, TbMessageResponse* response, GBytes* reply);

G_END_DECLS
