/*
 * The one seam between the engine and the application library (libtokbell_core.so).
 *
 * The engine loads the library, looks up `tokbell_library_interface` and calls, in this order:
 *   attach(host) → register_services() → entry(argc, argv) → draw/events for the rest of the run.
 * Everything runs on the UI thread, inside the GLib main loop; only post_task may be called from others.
 */
#pragma once

#include <cairo.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TB_LIBRARY_INTERFACE_VERSION 3u
#define TB_LIBRARY_INTERFACE_SYMBOL "tokbell_library_interface"

typedef void (*TbTaskFn)(void* data);

/* The pointer's look over the view. */
typedef enum {
  TB_CURSOR_DEFAULT, /* the desktop's arrow */
  TB_CURSOR_POINTER, /* the hand, over links */
} TbCursor;
/* A reply to a message; `reply` is NULL (size 0) when no plugin handles the channel. */
typedef void (*TbReplyFn)(const uint8_t* reply, size_t size, void* user_data);

/* What assistive technologies see of one control. The topmost screen hangs below the view, after the screen
 * an open dialog stands over: a modal window leaves its parent window in view too. A screen that another
 * covers keeps its nodes, hanging nowhere until it shows again. */
typedef enum {
  TB_SEMANTICS_ROLE_GROUP, /* holds other nodes and says nothing itself */
  TB_SEMANTICS_ROLE_BUTTON,
  TB_SEMANTICS_ROLE_TOGGLE_BUTTON,
  TB_SEMANTICS_ROLE_LINK,
  TB_SEMANTICS_ROLE_LABEL,
  TB_SEMANTICS_ROLE_HEADING, /* a screen's title, so a heading of the first level */
  TB_SEMANTICS_ROLE_IMAGE,
  TB_SEMANTICS_ROLE_DIALOG,
  TB_SEMANTICS_ROLE_STATUS, /* a transient message */
} TbSemanticsRole;

enum {
  TB_SEMANTICS_STATE_FOCUSABLE = 1u << 0,
  /* The one node of the topmost screen that Space and Enter act on, whether or not its ring shows. At most
   * one node has it. */
  TB_SEMANTICS_STATE_FOCUSED = 1u << 1,
  TB_SEMANTICS_STATE_CHECKED = 1u << 2,
  TB_SEMANTICS_STATE_DISABLED = 1u << 3,
  TB_SEMANTICS_STATE_MODAL = 1u << 4,
  /* Its new names are news: the library itself asks the host to announce them (see announce). */
  TB_SEMANTICS_STATE_LIVE = 1u << 5,
};

typedef enum {
  TB_SEMANTICS_ACTION_NONE,
  TB_SEMANTICS_ACTION_ACTIVATE, /* press a button, follow a link */
  TB_SEMANTICS_ACTION_TAP,      /* a full tap, as a press and release inside would be */
} TbSemanticsAction;

/* One node as it is now. Strings are UTF-8 and, like `children`, valid only during the call that carries
 * them. */
typedef struct {
  uint64_t id; /* non-zero, stable for the life of the control */
  TbSemanticsRole role;
  const char* name;
  const char* description; /* "" when there is none */
  uint32_t states;         /* TB_SEMANTICS_STATE_* bits */
  TbSemanticsAction action;
  double x; /* logical pixels from the view's top left */
  double y;
  double width;
  double height;
  const uint64_t* children; /* ids of the child nodes, in reading order */
  size_t child_count;
} TbSemanticsNode;

/* What changed since the last update. `nodes` holds every node that is new or differs in any field (a parent
 * lists its children again when they change), parents before children; `removed` the ids that are gone. The
 * nodes whose id is listed in `roots` (always the whole list) hang directly below the view; a node that
 * neither they nor their descendants list belongs to a covered screen and hangs nowhere. A frame that
 * changes nothing sends no update. */
typedef struct {
  const TbSemanticsNode* nodes;
  size_t node_count;
  const uint64_t* removed;
  size_t removed_count;
  const uint64_t* roots;
  size_t root_count;
} TbSemanticsUpdate;

/* What the library may call. `host` is passed back as the first argument of every call. */
typedef struct {
  void* host;
  /* Asks for one frame: draw() follows at the next display refresh. */
  void (*schedule_frame)(void* host);
  /* Runs fn(data) later on the loop, after earlier posted tasks. The one call that any thread may make. */
  void (*post_task)(void* host, TbTaskFn fn, void* data);
  /* Starts a one-shot (periodic = 0) or periodic timer; destroy(data) runs once it is finished or cancelled.
   * Returns a non-zero id. */
  uint64_t (*start_timer)(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data,
                          TbTaskFn destroy);
  void (*cancel_timer)(void* host, uint64_t id);
  /* Monotonic time of the loop's clock, in microseconds. */
  int64_t (*now_us)(void* host);
  /* Sends `message` to the plugin on `channel`; reply() always runs later, never inside this call. */
  void (*send_message)(void* host, const char* channel, const uint8_t* message, size_t size, TbReplyFn reply,
                       void* user_data);
  /* The asset bundle's folder (the one holding "assets/"), an absolute path owned by the host. */
  const char* (*asset_dir)(void* host);
  /* Hands over the changes of the semantics tree, once semantics are enabled (see semantics_enabled). The
   * first update after enabling holds every node. Called from inside draw(), after layout: it may not call
   * back into the library. */
  void (*update_semantics)(void* host, const TbSemanticsUpdate* update);
  /* Asks assistive technologies to speak `message` (UTF-8) without moving the focus. Called from inside
   * draw(), right after update_semantics, or from a task or timer of the loop; it may not call back into
   * the library. */
  void (*announce)(void* host, const char* message);
  /* Shows `cursor` while the pointer is over the view, until the next call. */
  void (*set_cursor)(void* host, TbCursor cursor);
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

/* A rectangle of the view, in logical pixels from its top left. */
typedef struct {
  double x;
  double y;
  double width;
  double height;
} TbRect;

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
  /* Starts (non-zero) or stops the semantics tree: an assistive technology looks at the view. Starting sends
   * the whole tree with the next frame. */
  void (*semantics_enabled)(int enabled);
  /* Runs `action` of node `id`. Called from a task of the loop, never from inside a host call; unknown ids
   * and actions a node does not have are ignored. Returns non-zero when the action ran. */
  int (*semantics_action)(uint64_t id, TbSemanticsAction action);
  /* Moves the keyboard focus (and its ring) to node `id`, if it is focusable. Returns non-zero when it moved.
   */
  int (*semantics_focus)(uint64_t id);
  /* The desktop's text scale (1 at 96 dpi; GTK's gtk-xft-dpi and GDK_DPI_SCALE): told after entry() and on
   * every change. Text follows it; pictures keep their logical sizes. */
  void (*text_scale_changed)(double text_scale);
  /* Gets the frame of `frame_time_us` ready (animations, rebuilds, layout) before the host repaints, and
   * tells what its painting changes: up to `capacity` rectangles written to `damage`. Returns how many, or -1
   * when the whole view changes. The host repaints only those rectangles: the draw() of the same frame time
   * that follows paints into a context clipped to them. A draw() without it (an exposed window) prepares
   * itself. */
  int (*prepare_frame)(double width, double height, double device_scale, int64_t frame_time_us,
                       TbRect* damage, int capacity);
} TbLibraryInterface;

typedef const TbLibraryInterface* (*TbLibraryInterfaceFn)(void);

#ifdef __cplusplus
}
#endif
