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

/* Applies one update of the library's semantics tree and emits the ATK signals that describe it. */
void tb_view_accessible_update(TbViewAccessible* self, const TbSemanticsUpdate* update);

/* Speaks `message` through the view's polite live region, without moving the focus. */
void tb_view_accessible_announce(TbViewAccessible* self, const char* message);

G_END_DECLS
