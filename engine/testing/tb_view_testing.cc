/*
 * Forwards each test query straight to the view's own accessor, result unchanged.
 */
#include "engine/testing/tb_view_testing.h"

#include "engine/gtk/tb_view-private.h"

gboolean tb_testing_view_is_ticking(TbView* view) {
  return tb_view_is_ticking(view);
}

guint64 tb_testing_view_get_frames_drawn(TbView* view) {
  return tb_view_get_frames_drawn(view);
}
