// A GUnixFDSource per watch; errors and hang-ups are always watched, as poll() reports them anyway.
#include "plugins/http/library/glib_fd_watch.h"

#include <glib-unix.h>

namespace tokbell {

GLibFdWatch::GLibFdWatch(GMainContext* context, int fd, GIOCondition condition, Handler handler, void* owner)
    : source_(g_unix_fd_source_new(fd, static_cast<GIOCondition>(condition | G_IO_ERR | G_IO_HUP))),
      condition_(condition),
      handler_(handler),
      owner_(owner) {
  g_source_set_callback(source_, G_SOURCE_FUNC(&GLibFdWatch::ready), this, nullptr);
  g_source_attach(source_, context);
}

GLibFdWatch::~GLibFdWatch() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

gboolean GLibFdWatch::ready(gint fd, GIOCondition condition, gpointer data) {
  auto* self = static_cast<GLibFdWatch*>(data);
  // Copied out first: after the handler, `self` may be gone (GLib keeps the source alive until we return).
  const Handler handler = self->handler_;
  void* owner = self->owner_;
  handler(owner, fd, condition);
  return G_SOURCE_CONTINUE;
}

}  // namespace tokbell
