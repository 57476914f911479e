// A message for assistive technologies to speak without moving the focus: a notification that shows anew for
// each message, as screen readers present the notifications of a status bar.
#pragma once

#include "engine/gtk/tb_node_accessible.h"

typedef struct _TbNotificationAccessible TbNotificationAccessible;

GType tb_notification_accessible_get_type(void);
#define TB_TYPE_NOTIFICATION_ACCESSIBLE (tb_notification_accessible_get_type())
#define TB_NOTIFICATION_ACCESSIBLE(obj) \
  (G_TYPE_CHECK_INSTANCE_CAST((obj), TB_TYPE_NOTIFICATION_ACCESSIBLE, TbNotificationAccessible))

/* A notification that shows nothing yet; it takes no requests. (transfer full) */
TbNotificationAccessible* tb_notification_accessible_new(void);

/* Shows `message` (UTF-8) as the notification's name: it hides if it showed, takes the text, and shows. */
void tb_notification_accessible_show(TbNotificationAccessible* self, const char* message);
