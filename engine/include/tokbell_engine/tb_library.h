/*
 * The one seam between the engine and the application library (libtokbell_core.so).
 *
 * The engine loads the library, looks up `tokbell_library_interface` and calls, in this order:
 *   attach(host) → register_services() → entry(argc, argv) → draw/events for the rest of the run.
 * Everything runs on the UI thread, inside the GLib main loop.
 */
#pragma once

#include <cairo.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TB_LIBRARY_INTERFACE_VERSION 1u
#define TB_LIBRARY_INTERFACE_SYMBOL "tokbell_library_interface"

typedef void (*TbTaskFn)(void* data);
/* A reply to a message; `reply` is NULL (size 0) when no plugin handles the channel. */
typedef void (*TbReplyFn)(const uint8_t* reply, size_t size, void* user_data);

/* What the library may call. `host` is passed back as the first argument of every call. */
typedef struct {
  void* host;
  /* Asks for one frame: draw() follows at the next display refresh. */
  void (*schedule_frame)(void* host);
  /* Runs fn(data) later on the loop, after earlier posted tasks. */
  void (*post_task)(void* host, TbTaskFn fn, void* data);
  /* Starts a one-shot (periodic = 0) or periodic timer; destroy(data) runs once it is finished or cancelled.
   * Returns a non-zero id. */
  uint64_t (*start_timer)(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data, TbTaskFn destroy);
  void (*cancel_timer)(void* host, uint64_t id);
  /* Monotonic time of the loop's clock, in microseconds. */
  int64_t (*now_us)(void* host);
  /* Sends `message` to the plugin on `channel`; reply() always runs later, never inside this call. */
  void (*send_message)(void* host, const char* channel, const uint8_t* message, size_t size, TbReplyFn reply,
                       void* user_data);
  /* The asset bundle's folder (the one holding "assets/"), an absolute path owned by the host. */
  const char* (*asset_dir)(void* host);
} TbHostApi;

typedef enum {
  TB_POINTER_DOWN,
  TB_POINTER_MOVE,
  TB_POINTER_UP,
  /* The pointer left the view or the press was taken away (grab broken). */
  TB_POINTER_CANCEL,
} TbPointerPhase;

typedef struct {
  TbPointerPhase phase;
  double x; /* logical pixels from the view's top left */
  double y;
  int button; /* 1 = primary */
} TbPointerEvent;

typedef enum { TB_KEY_DOWN, TB_KEY_UP } TbKeyPhase;

enum { TB_MODIFIER_SHIFT = 1u << 0, TB_MODIFIER_CONTROL = 1u << 1, TB_MODIFIER_ALT = 1u << 2 };

typedef struct {
  TbKeyPhase phase;
  uint32_t keyval;    /* an X keysym (GDK keyval) */
  uint32_t modifiers; /* TB_MODIFIER_* bits */
  int repeat;         /* non-zero for auto-repeated presses */
} TbKeyEvent;

/* What the library implements. */
typedef struct {
  uint32_t version; /* TB_LIBRARY_INTERFACE_VERSION */
  void (*attach)(const TbHostApi* host);
  void (*register_services)(void);
  /* The library's entry; argv holds the entry-point arguments, unchanged; argv[argc] is NULL. */
  void (*entry)(int argc, const char* const* argv);
  /* Draws one frame of width x height logical pixels into `cr`, already scaled by the device scale. */
  void (*draw)(cairo_t* cr, double width, double height, double device_scale, int64_t frame_time_us);
  void (*pointer)(const TbPointerEvent* event);
  /* Returns non-zero when the library used the key. */
  int (*key)(const TbKeyEvent* event);
  void (*metrics_changed)(double width, double height, double device_scale);
} TbLibraryInterface;

typedef const TbLibraryInterface* (*TbLibraryInterfaceFn)(void);

#ifdef __cplusplus
}
#endif
