/* What the engine's own tests may see of a view. */
#pragma once

#include "tokbell_engine/tb_library.h"
#include "tokbell_engine/tb_view.h"

G_BEGIN_DECLS

/* Whether the view's frame-clock tick callback is installed: only while the library asks for frames. */
gboolean tb_view_is_ticking(TbView* self);

/* The number of frames handed to the library's draw() so far. */
guint64 tb_view_get_frames_drawn(TbView* self);

/* An assistive technology looks at the view: the library sends its semantics tree from now on. */
void tb_view_semantics_wanted(TbView* self);

/* Run from the loop on behalf of an assistive technology: a node's action, and moving the focus to a node
 * (which also gives the view the keyboard focus). */
void tb_view_semantics_action(TbView* self, uint64_t id, TbSemanticsAction action);
void tb_view_semantics_focus(TbView* self, uint64_t id);

G_END_DECLS
