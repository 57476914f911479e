/* What the engine's own tests may see of a view. */
#pragma once

#include "tokbell_engine/tb_view.h"

G_BEGIN_DECLS

/* Whether the view's frame-clock tick callback is installed: only while the library asks for frames. */
gboolean tb_view_is_ticking(TbView* self);

/* The number of frames handed to the library's draw() so far. */
guint64 tb_view_get_frames_drawn(TbView* self);

G_END_DECLS
