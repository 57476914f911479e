// A re-armable deadline on a GLib main context: one source whose ready time moves, so re-arming is cheap.
#pragma once

#include <glib.h>

#include "toolkit/loop/ui_loop.h"

namespace tokbell {

class GLibDeadline {
 public:
  // A plain function and its owner rather than a closure: the handler may destroy this deadline.
  using Handler = void (*)(void* owner);

  GLibDeadline(GMainContext* context, Handler handler, void* owner);
  GLibDeadline(const GLibDeadline&) = delete;
  GLibDeadline& operator=(const GLibDeadline&) = delete;
  ~GLibDeadline();

  // Fires once, `delay` from now (replacing an earlier arming).
  void arm(tk::Duration delay);
  void disarm();

 private:
  struct Source;
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
  static GSourceFuncs funcs_;

  GSource* source_;
  Handler handler_;
  void* owner_;
};

}  // namespace tokbell
