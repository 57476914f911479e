// A custom GSource without prepare/check: GLib dispatches it once the monotonic clock passes its ready time.
#include "plugins/http/library/glib_deadline.h"

#include <limits>

namespace tokbell {

struct GLibDeadline::Source {
  GSource base;
  GLibDeadline* deadline;
};

GSourceFuncs GLibDeadline::funcs_ = {nullptr, nullptr, &GLibDeadline::dispatch, nullptr, nullptr, nullptr};

GLibDeadline::GLibDeadline(GMainContext* context, Handler handler, void* owner)
    : handler_(handler), owner_(owner) {
  source_ = g_source_new(&funcs_, sizeof(Source));
  reinterpret_cast<Source*>(source_)->deadline = this;
  g_source_set_ready_time(source_, -1);
  g_source_attach(source_, context);
}

GLibDeadline::~GLibDeadline() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

void GLibDeadline::arm(tk::Duration delay) {
  const gint64 now = g_get_monotonic_time();
  const gint64 limit = std::numeric_limits<gint64>::max() - now;
  const gint64 wait = delay.count() < 0 ? 0 : (delay.count() < limit ? delay.count() : limit);
  g_source_set_ready_time(source_, now + wait);
}

void GLibDeadline::disarm() {
  g_source_set_ready_time(source_, -1);
}

gboolean GLibDeadline::dispatch(GSource* source, GSourceFunc, gpointer) {
  GLibDeadline* self = reinterpret_cast<Source*>(source)->deadline;
  g_source_set_ready_time(source, -1);
  // Copied out first: after the handler, `self` may be gone (GLib keeps the source alive until we return).
  const Handler handler = self->handler_;
  void* owner = self->owner_;
  handler(owner);
  return G_SOURCE_CONTINUE;
}

}  // namespace tokbell
