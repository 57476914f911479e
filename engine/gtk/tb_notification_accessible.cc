// A node of no size, so it takes no place in a review of the screen; it says it is showing once it has a
// message.
#include "engine/gtk/tb_notification_accessible.h"

#include "engine/gtk/tb_node_accessible-private.h"

struct _TbNotificationAccessible {
  TbNodeAccessible parent_instance;
  gboolean shown;  // a message has been shown
};
typedef struct {
  TbNodeAccessibleClass parent_class;
} TbNotificationAccessibleClass;

G_DEFINE_TYPE(TbNotificationAccessible, tb_notification_accessible, TB_TYPE_NODE_ACCESSIBLE)

// Implements AtkObject::ref_state_set.
static AtkStateSet* tb_notification_accessible_ref_state_set(AtkObject* object) {
  AtkStateSet* set = ATK_OBJECT_CLASS(tb_notification_accessible_parent_class)->ref_state_set(object);
  if (TB_NOTIFICATION_ACCESSIBLE(object)->shown) atk_state_set_add_state(set, ATK_STATE_SHOWING);
  return set;
}

// Installs the class's overrides.
static void tb_notification_accessible_class_init(TbNotificationAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->ref_state_set = tb_notification_accessible_ref_state_set;
}

static void tb_notification_accessible_init(TbNotificationAccessible*) {}

// Implements TbNodeRequestFn: a message has nothing to do.
static gboolean refuse_request_cb(gpointer, uint64_t, TbSemanticsAction) {
  return FALSE;
}

TbNotificationAccessible* tb_notification_accessible_new(void) {
  auto* self = TB_NOTIFICATION_ACCESSIBLE(g_object_new(TB_TYPE_NOTIFICATION_ACCESSIBLE, nullptr));
  TbSemanticsNode node{};
  node.name = node.description = "";
  tb_node_accessible_setup(TB_NODE_ACCESSIBLE(self), &node, refuse_request_cb, nullptr);
  atk_object_set_role(ATK_OBJECT(self), ATK_ROLE_NOTIFICATION);
  return self;
}

void tb_notification_accessible_show(TbNotificationAccessible* self, const char* message) {
  AtkObject* object = ATK_OBJECT(self);
  if (self->shown) atk_object_notify_state_change(object, ATK_STATE_SHOWING, FALSE);
  self->shown = FALSE;
  atk_object_set_name(object, message);
  self->shown = TRUE;
  atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
}
