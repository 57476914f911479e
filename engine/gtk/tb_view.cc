// The view: starts the application library once realized, draws its frames and delivers its input.
#include "tokbell_engine/tb_view.h"

#include <cmath>

#include "engine/core/tb_plugin_registrar-private.h"
#include "engine/gtk/tb_application_library.h"
#include "engine/gtk/tb_bundle.h"
#include "engine/gtk/tb_engine_host.h"
#include "engine/gtk/tb_input_events.h"
#include "engine/gtk/tb_view-private.h"
#include "engine/gtk/tb_view_accessible.h"

namespace {

// The C++ state of a view, kept behind one pointer of the GObject instance.
struct ViewInput {
  tb::PointerTracker pointer;  // the press in progress
  tb::KeyTracker keys;         // keys held down
};

// Set once a view of this process runs the library: the library and its host are one per process.
bool library_started_in_process = false;

enum { kLibraryFailedSignal, kSignalCount };
guint view_signals[kSignalCount];

}  // namespace

struct _TbView {
  GtkDrawingArea parent_instance;

  TbProject* project;                 // (owned) the settings the library is started with
  const TbLibraryInterface* library;  // NULL until the library runs in this view
  ViewInput* input;                   // (owned) pointer and key state
  guint tick_id;                      // the frame-clock tick callback, 0 while no frame is asked for
  gboolean frame_requested;           // the library asked for a frame not drawn yet
  gboolean allocated;                 // a size was allocated at least once
  int reported_width;                 // the size and scale last told to the library
  int reported_height;                // (see reported_width)
  int reported_scale;                 // (see reported_width)
  double reported_text_scale;         // the text scale last told to the library, 0 before the first
  TbCursor cursor;                    // the look the library last asked for
  guint64 frames_drawn;               // frames handed to the library
  gboolean semantics_wanted;          // an assistive technology looks at the view
  gboolean semantics_on;              // the library was told to send its semantics tree
};

static void tb_view_plugin_registry_iface_init(TbPluginRegistryInterface* iface);

G_DEFINE_TYPE_WITH_CODE(TbView, tb_view, GTK_TYPE_DRAWING_AREA,
                        G_IMPLEMENT_INTERFACE(TB_TYPE_PLUGIN_REGISTRY, tb_view_plugin_registry_iface_init))

// Tells the library the view's size and scale when they differ from what it was told last.
static void report_metrics(TbView* self) {
  if (self->library == nullptr || !self->allocated) return;
  GtkWidget* widget = GTK_WIDGET(self);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  if (width == self->reported_width && height == self->reported_height && scale == self->reported_scale)
    return;
  self->reported_width = width;
  self->reported_height = height;
  self->reported_scale = scale;
  self->library->metrics_changed(width, height, scale);
}

// Tells the library the desktop's text scale when it differs from what it was told last. GTK keeps the
// screen's resolution at gtk-xft-dpi times GDK_DPI_SCALE; its labels follow the same value.
static void report_text_scale(TbView* self) {
  if (self->library == nullptr || self->library->text_scale_changed == nullptr) return;
  const double resolution = gdk_screen_get_resolution(gtk_widget_get_screen(GTK_WIDGET(self)));
  const double text_scale = resolution > 0 ? resolution / 96.0 : 1.0;
  if (text_scale == self->reported_text_scale) return;
  self->reported_text_scale = text_scale;
  self->library->text_scale_changed(text_scale);
}

// Signal handler for GdkScreen::notify::resolution (the desktop's text size changed).
static void resolution_changed_cb(TbView* self, GParamSpec*, gpointer) {
  report_text_scale(self);
}

// Puts the library's cursor on the view's window, once it has one.
static void apply_cursor(TbView* self) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(self));
  if (window == nullptr) return;
  g_autoptr(GdkCursor) cursor = self->cursor == TB_CURSOR_POINTER
                                    ? gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer")
                                    : nullptr;
  gdk_window_set_cursor(window, cursor);
}

// Implements the host's set_cursor for this view.
static void set_cursor_cb(void* target, TbCursor cursor) {
  TbView* self = TB_VIEW(target);
  if (self->cursor == cursor) return;
  self->cursor = cursor;
  apply_cursor(self);
}

// The most rectangles a frame repaints one by one; more are repainted as the whole view.
constexpr int kDamageCapacity = 16;

// Gets the library's frame ready and repaints only what it changes.
static void prepare_frame(TbView* self, GdkFrameClock* clock) {
  GtkWidget* widget = GTK_WIDGET(self);
  TbRect damage[kDamageCapacity];
  const int count = self->library->prepare_frame(
      gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
      gtk_widget_get_scale_factor(widget), gdk_frame_clock_get_frame_time(clock), damage, kDamageCapacity);
  if (count < 0) {
    gtk_widget_queue_draw(widget);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int left = static_cast<int>(std::floor(damage[i].x));
    const int top = static_cast<int>(std::floor(damage[i].y));
    gtk_widget_queue_draw_area(widget, left, top,
                               static_cast<int>(std::ceil(damage[i].x + damage[i].width)) - left,
                               static_cast<int>(std::ceil(damage[i].y + damage[i].height)) - top);
  }
}

// Implements GtkTickCallback: keeps the frame clock running while the library asks for frames, and gets
// each asked-for frame ready before the clock paints.
static gboolean tick_cb(GtkWidget* widget, GdkFrameClock* clock, gpointer) {
  TbView* self = TB_VIEW(widget);
  if (self->frame_requested) {
    // Cleared first: the frame may ask for the next one (a running animation).
    self->frame_requested = FALSE;
    // Until GTK gives the view its size (in this frame's layout), the widget has a 1x1 stand-in; the
    // whole-view paint that follows the allocation gets the frame ready at the real size.
    if (self->allocated) prepare_frame(self, clock);
    return G_SOURCE_CONTINUE;
  }
  // A whole frame passed without a request: the clock may stop until the next one.
  self->tick_id = 0;
  return G_SOURCE_REMOVE;
}

// Implements the host's schedule_frame for this view.
static void request_frame_cb(void* target) {
  TbView* self = TB_VIEW(target);
  // Served by the next tick of the frame clock, which asks the library what to repaint.
  self->frame_requested = TRUE;
  if (self->tick_id == 0)
    self->tick_id = gtk_widget_add_tick_callback(GTK_WIDGET(self), tick_cb, nullptr, nullptr);
}

// Implements the semantics sink's update for this view.
static void update_semantics_cb(void* target, const TbSemanticsUpdate* update) {
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(target));
  tb_view_accessible_update(TB_VIEW_ACCESSIBLE(accessible), update);
}

// Implements the semantics sink's announce for this view.
static void announce_cb(void* target, const char* message) {
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(target));
  tb_view_accessible_announce(TB_VIEW_ACCESSIBLE(accessible), message);
}

// Turns the library's semantics on once it runs and something looks at the view.
static void start_semantics(TbView* self) {
  if (self->library == nullptr || !self->semantics_wanted || self->semantics_on) return;
  self->semantics_on = TRUE;
  tb::EngineHost::instance().setSemanticsSink({update_semantics_cb, announce_cb, self});
  self->library->semantics_enabled(1);
}

// Implements TbViewAccessibleHost::contents_read.
static void contents_read_cb(gpointer view) {
  TbView* self = TB_VIEW(view);
  self->semantics_wanted = TRUE;
  start_semantics(self);
}

// Implements TbViewAccessibleHost::action.
static void semantics_action_cb(gpointer view, uint64_t id, TbSemanticsAction action) {
  TbView* self = TB_VIEW(view);
  if (self->library != nullptr) self->library->semantics_action(id, action);
}

// Implements TbViewAccessibleHost::focus.
static void semantics_focus_cb(gpointer view, uint64_t id) {
  TbView* self = TB_VIEW(view);
  if (self->library == nullptr) return;
  if (!gtk_widget_has_focus(GTK_WIDGET(self))) gtk_widget_grab_focus(GTK_WIDGET(self));
  self->library->semantics_focus(id);
}

constexpr TbViewAccessibleHost kAccessibleHost{contents_read_cb, semantics_action_cb, semantics_focus_cb};

// Loads the library and runs attach, registration and entry, in that order, once per process.
static void start_library(TbView* self) {
  if (self->library != nullptr) return;
  if (library_started_in_process) {
    g_critical("A second TbView cannot run the application library: one view per process runs it");
    return;
  }
  std::string error;
  const TbLibraryInterface* library = tb::loadApplicationLibrary(tb::applicationLibraryPath(), &error);
  if (library == nullptr) {
    // What follows is the owner's to decide: the view only stays empty.
    g_signal_emit(self, view_signals[kLibraryFailedSignal], 0, error.c_str());
    return;
  }
  library_started_in_process = true;
  self->library = library;

  tb::EngineHost& host = tb::EngineHost::instance();
  host.setFrameRequest(request_frame_cb, self);
  host.setCursorRequest(set_cursor_cb, self);
  library->attach(host.api());
  library->register_services();
  const gchar* const* arguments = tb_project_get_entrypoint_arguments(self->project);
  library->entry(static_cast<int>(g_strv_length(const_cast<gchar**>(arguments))), arguments);
  report_metrics(self);
  report_text_scale(self);
  start_semantics(self);
}

// Implements TbPluginRegistry::get_registrar_for_plugin.
static TbPluginRegistrar* tb_view_get_registrar_for_plugin(TbPluginRegistry*, const gchar* name) {
  tb::EngineHost& host = tb::EngineHost::instance();
  return tb_plugin_registrar_new(name, host.messenger(), host.assetDir().c_str());
}

// Installs the plugin registry's implementation.
static void tb_view_plugin_registry_iface_init(TbPluginRegistryInterface* iface) {
  iface->get_registrar_for_plugin = tb_view_get_registrar_for_plugin;
}

// Implements GObject::dispose.
static void tb_view_dispose(GObject* object) {
  TbView* self = TB_VIEW(object);
  if (self->tick_id != 0) {
    gtk_widget_remove_tick_callback(GTK_WIDGET(self), self->tick_id);
    self->tick_id = 0;
  }
  // The library outlives the view; its later frame requests go nowhere.
  tb::EngineHost& host = tb::EngineHost::instance();
  if (host.frameTarget() == self) host.setFrameRequest(nullptr, nullptr);
  if (host.cursorTarget() == self) host.setCursorRequest(nullptr, nullptr);
  if (host.semanticsSink().target == self) host.setSemanticsSink({});
  g_clear_object(&self->project);
  G_OBJECT_CLASS(tb_view_parent_class)->dispose(object);
}

// Implements GObject::finalize.
static void tb_view_finalize(GObject* object) {
  TbView* self = TB_VIEW(object);
  delete self->input;
  G_OBJECT_CLASS(tb_view_parent_class)->finalize(object);
}

// Implements GtkWidget::realize: the library starts once the view is in a window.
static void tb_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(tb_view_parent_class)->realize(widget);
  TbView* self = TB_VIEW(widget);
  g_signal_connect_object(gtk_widget_get_screen(widget), "notify::resolution",
                          G_CALLBACK(resolution_changed_cb), self, G_CONNECT_SWAPPED);
  start_library(self);
  apply_cursor(self);
}

// Implements GtkWidget::get_accessible: the accessible GTK makes for the view, told where its requests go.
static AtkObject* tb_view_get_accessible(GtkWidget* widget) {
  AtkObject* accessible = GTK_WIDGET_CLASS(tb_view_parent_class)->get_accessible(widget);
  tb_view_accessible_set_host(TB_VIEW_ACCESSIBLE(accessible), &kAccessibleHost, widget);
  return accessible;
}

// Implements GtkWidget::size_allocate.
static void tb_view_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  GTK_WIDGET_CLASS(tb_view_parent_class)->size_allocate(widget, allocation);
  TbView* self = TB_VIEW(widget);
  self->allocated = TRUE;
  report_metrics(self);
}

// Signal handler for GObject::notify::scale-factor.
static void scale_factor_changed_cb(TbView* self, GParamSpec*, gpointer) {
  report_metrics(self);
  gtk_widget_queue_draw(GTK_WIDGET(self));
}

// Implements GtkWidget::draw: one frame of the library at the window's scale, timed by the frame clock.
static gboolean tb_view_draw(GtkWidget* widget, cairo_t* cr) {
  TbView* self = TB_VIEW(widget);
  if (self->library == nullptr) return FALSE;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  const int64_t frame_time =
      clock != nullptr ? gdk_frame_clock_get_frame_time(clock) : g_get_monotonic_time();
  self->library->draw(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                      gtk_widget_get_scale_factor(widget), frame_time);
  self->frames_drawn++;
  tb::EngineHost::instance().frameDrawn();
  return TRUE;
}

// Hands one pointer event to the library, if it counts.
static void deliver_pointer(TbView* self, const std::optional<TbPointerEvent>& event) {
  if (self->library != nullptr && event) self->library->pointer(&*event);
}

// Implements GtkWidget::button_press_event.
static gboolean tb_view_button_press_event(GtkWidget* widget, GdkEventButton* event) {
  TbView* self = TB_VIEW(widget);
  if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  deliver_pointer(self, self->input->pointer.press(*event));
  return TRUE;
}

// Implements GtkWidget::button_release_event.
static gboolean tb_view_button_release_event(GtkWidget* widget, GdkEventButton* event) {
  TbView* self = TB_VIEW(widget);
  deliver_pointer(self, self->input->pointer.release(*event));
  return TRUE;
}

// Implements GtkWidget::motion_notify_event.
static gboolean tb_view_motion_notify_event(GtkWidget* widget, GdkEventMotion* event) {
  TbView* self = TB_VIEW(widget);
  deliver_pointer(self, self->input->pointer.motion(*event));
  return TRUE;
}

// Implements GtkWidget::leave_notify_event.
static gboolean tb_view_leave_notify_event(GtkWidget* widget, GdkEventCrossing* event) {
  TbView* self = TB_VIEW(widget);
  deliver_pointer(self, self->input->pointer.leave(*event));
  return TRUE;
}

// Implements GtkWidget::grab_broken_event.
static gboolean tb_view_grab_broken_event(GtkWidget* widget, GdkEventGrabBroken*) {
  TbView* self = TB_VIEW(widget);
  deliver_pointer(self, self->input->pointer.grabBroken());
  return FALSE;
}

// Implements GtkWidget::key_press_event: keys the library leaves alone go on to GTK.
static gboolean tb_view_key_press_event(GtkWidget* widget, GdkEventKey* event) {
  TbView* self = TB_VIEW(widget);
  if (self->library != nullptr) {
    const TbKeyEvent key = self->input->keys.press(*event);
    if (self->library->key(&key)) return TRUE;
  }
  return GTK_WIDGET_CLASS(tb_view_parent_class)->key_press_event(widget, event);
}

// Implements GtkWidget::key_release_event.
static gboolean tb_view_key_release_event(GtkWidget* widget, GdkEventKey* event) {
  TbView* self = TB_VIEW(widget);
  if (self->library != nullptr) {
    const TbKeyEvent key = self->input->keys.release(*event);
    if (self->library->key(&key)) return TRUE;
  }
  return GTK_WIDGET_CLASS(tb_view_parent_class)->key_release_event(widget, event);
}

// Implements GtkWidget::focus_out_event.
static gboolean tb_view_focus_out_event(GtkWidget* widget, GdkEventFocus* event) {
  TB_VIEW(widget)->input->keys.clear();
  return GTK_WIDGET_CLASS(tb_view_parent_class)->focus_out_event(widget, event);
}

// Installs the class's overrides.
static void tb_view_class_init(TbViewClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->dispose = tb_view_dispose;
  object_class->finalize = tb_view_finalize;

  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->realize = tb_view_realize;
  widget_class->get_accessible = tb_view_get_accessible;
  widget_class->size_allocate = tb_view_size_allocate;
  widget_class->draw = tb_view_draw;
  widget_class->button_press_event = tb_view_button_press_event;
  widget_class->button_release_event = tb_view_button_release_event;
  widget_class->motion_notify_event = tb_view_motion_notify_event;
  widget_class->leave_notify_event = tb_view_leave_notify_event;
  widget_class->grab_broken_event = tb_view_grab_broken_event;
  widget_class->key_press_event = tb_view_key_press_event;
  widget_class->key_release_event = tb_view_key_release_event;
  widget_class->focus_out_event = tb_view_focus_out_event;
  gtk_widget_class_set_accessible_type(widget_class, TB_TYPE_VIEW_ACCESSIBLE);

  view_signals[kLibraryFailedSignal] =
      g_signal_new("library-failed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                   nullptr, G_TYPE_NONE, 1, G_TYPE_STRING);
}

// Asks GDK for the events the library needs and makes the view focusable.
static void tb_view_init(TbView* self) {
  self->input = new ViewInput();
  GtkWidget* widget = GTK_WIDGET(self);
  gtk_widget_set_can_focus(widget, TRUE);
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(self, "notify::scale-factor", G_CALLBACK(scale_factor_changed_cb), nullptr);
}

TbView* tb_view_new(TbProject* project) {
  g_return_val_if_fail(TB_IS_PROJECT(project), nullptr);
  TbView* self = TB_VIEW(g_object_new(TB_TYPE_VIEW, nullptr));
  self->project = TB_PROJECT(g_object_ref(project));
  return self;
}

gboolean tb_view_is_ticking(TbView* self) {
  g_return_val_if_fail(TB_IS_VIEW(self), FALSE);
  return self->tick_id != 0;
}

guint64 tb_view_get_frames_drawn(TbView* self) {
  g_return_val_if_fail(TB_IS_VIEW(self), 0);
  return self->frames_drawn;
}
