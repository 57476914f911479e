// A watch on a file descriptor in a GLib main context, removed when the watch is destroyed.
#pragma once

#include <glib.h>

namespace tokbell {

class GLibFdWatch {
 public:
  // A plain function and its owner rather than a closure: the handler may destroy this watch.
  using Handler = void (*)(void* owner, int fd, GIOCondition condition);

  GLibFdWatch(GMainContext* context, int fd, GIOCondition condition, Handler handler, void* owner);
  GLibFdWatch(const GLibFdWatch&) = delete;
  GLibFdWatch& operator=(const GLibFdWatch&) = delete;
  ~GLibFdWatch();

  GIOCondition condition() const { return condition_; }

 private:
  static gboolean ready(gint fd, GIOCondition condition, gpointer data);

  GSource* source_;
  GIOCondition condition_;
  Handler handler_;
  void* owner_;
};

}  // namespace tokbell
