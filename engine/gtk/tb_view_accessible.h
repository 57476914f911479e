// The view as assistive technologies see it: the library's semantics tree as ATK objects below the view's
// own accessible, kept in step with the updates the library sends.
#pragma once

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include "tokbell_engine/tb_library.h"

G_BEGIN_DECLS

// Declared by hand: GTK 3 gives its accessibles no autoptr support, which G_DECLARE_FINAL_TYPE needs.
typedef struct _TbViewAccessible TbViewAccessible;
typedef struct {
  GtkWidgetAccessibleClass parent_class;
} TbViewAccessibleClass;

GType tb_view_accessible_get_type(void);
#define TB_TYPE_VIEW_ACCESSIBLE (tb_view_accessible_get_type())
#define TB_VIEW_ACCESSIBLE(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), TB_TYPE_VIEW_ACCESSIBLE, TbViewAccessible))

/* What the accessible asks of its view; `view` is passed back to each. */
typedef struct {
  /* An assistive technology reads what lies inside the view: the library should send its tree. */
  void (*contents_read)(gpointer view);
  /* Runs node `id`'s action on behalf of an assistive technology; from the loop, never inside an ATK call. */
  void (*action)(gpointer view, uint64_t id, TbSemanticsAction action);
  /* Moves the focus to node `id`, and the keyboard focus to the view; from the loop as well. */
  void (*focus)(gpointer view, uint64_t id);
} TbViewAccessibleHost;

/* Tells the accessible where its requests go: `host` (static) with `view`, the widget the accessible is for.
 */
void tb_view_accessible_set_host(TbViewAccessible* self, const TbViewAccessibleHost* host, gpointer view);

/* Applies one update of the library's semantics tree and emits the ATK signals that describe it. */
void tb_view_accessible_update(TbViewAccessible* self, const TbSemanticsUpdate* update);

/* Speaks `message` through the view's notification, without moving the focus. */
void tb_view_accessible_announce(TbViewAccessible* self, const char* message);

G_END_DECLS
