// Each node of the library's tree is an AtkObject of its own, as web engines expose their rendered tree. The
// view's accessible owns the nodes by id and keeps their links; a node that leaves the tree turns defunct,
// since an assistive technology may still hold it. Nodes of a screen beneath a dialog hang nowhere until
// they show again, the same objects.
//
// The focus is a node's while the view has the keyboard focus: GTK's own notice that the view gained or
// lost it is told for that node instead, so a reader names the control whenever the window is focused.
#include "engine/gtk/tb_view_accessible.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/gtk/tb_host_loop.h"
#include "engine/gtk/tb_node_accessible.h"
#include "engine/gtk/tb_notification_accessible.h"
#include "engine/gtk/tb_text_node_accessible.h"

struct _TbViewAccessible {
  GtkWidgetAccessible parent_instance;
  std::map<uint64_t, TbNodeAccessible*>* nodes;  // (owned refs) the tree, by id
  std::vector<TbNodeAccessible*>* roots;         // (owned vector, unowned nodes) the nodes directly below
  uint64_t focus_id;                             // the node the library says has the focus, 0 for none
  TbNodeAccessible* focused;                     // (nullable, unowned) the node ATK was told is focused
  TbNodeAccessible* status;                      // (owned) the status bar of announcements, last child
  TbNotificationAccessible* announcement;        // (owned) its notification
  gboolean announced;                            // the status bar is a child: something was announced
  const TbViewAccessibleHost* host;              // (nullable) where requests go
  gpointer view;                                 // (unowned) passed back to host, the accessible's widget
  gboolean said_showing;                         // SHOWING as last told to assistive technologies
};

static void tb_view_accessible_component_init(AtkComponentIface* iface);
// The view answers for the point itself; the rest of its component stays the widget's.
G_DEFINE_TYPE_WITH_CODE(TbViewAccessible, tb_view_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, tb_view_accessible_component_init))

namespace {

TbNodeAccessible* find_node(TbViewAccessible* self, uint64_t id) {
  auto found = self->nodes->find(id);
  return found == self->nodes->end() ? nullptr : found->second;
}

std::vector<TbNodeAccessible*> nodes_of(TbViewAccessible* self, const uint64_t* ids, size_t count) {
  std::vector<TbNodeAccessible*> nodes;
  for (size_t i = 0; i < count; ++i)
    if (TbNodeAccessible* node = find_node(self, ids[i])) nodes.push_back(node);
  return nodes;
}

// A request of a node, run from the loop after the ATK call that made it has returned.
struct LibraryCall {
  GWeakRef accessible;
  uint64_t id;
  TbSemanticsAction action;  // NONE: move the focus
};

void run_library_call(void* data) {
  auto* call = static_cast<LibraryCall*>(data);
  if (auto* self = static_cast<TbViewAccessible*>(g_weak_ref_get(&call->accessible))) {
    // A destroyed view leaves its accessible without a widget.
    if (self->host != nullptr && gtk_accessible_get_widget(GTK_ACCESSIBLE(self)) != nullptr) {
      if (call->action == TB_SEMANTICS_ACTION_NONE)
        self->host->focus(self->view, call->id);
      else
        self->host->action(self->view, call->id, call->action);
    }
    g_object_unref(self);
  }
  g_weak_ref_clear(&call->accessible);
  delete call;
}

// Implements TbNodeRequestFn for the view's nodes.
gboolean node_request_cb(gpointer owner, uint64_t id, TbSemanticsAction action) {
  auto* self = static_cast<TbViewAccessible*>(owner);
  if (self->host == nullptr || gtk_accessible_get_widget(GTK_ACCESSIBLE(self)) == nullptr) return FALSE;
  auto* call = new LibraryCall{{}, id, action};
  g_weak_ref_init(&call->accessible, self);
  tb::postTask(run_library_call, call);
  return TRUE;
}

// GTK makes the view's accessible for its own focus tracking whether or not an assistive technology runs;
// only one that reads what lies inside the view costs the library its tree, from then on. The controls
// follow with the next frame and are announced as added children.
void contents_read(TbViewAccessible* self) {
  if (self->host != nullptr && gtk_accessible_get_widget(GTK_ACCESSIBLE(self)) != nullptr)
    self->host->contents_read(self->view);
}

// Tells ATK where the focus is: on the library's focused node while the view has the keyboard focus.
// Focus leaves before it arrives elsewhere.
void move_focus(TbViewAccessible* self, bool view_focused) {
  TbNodeAccessible* target = view_focused ? find_node(self, self->focus_id) : nullptr;
  if (target == self->focused) return;
  if (self->focused != nullptr) tb_node_accessible_set_focused(self->focused, FALSE);
  self->focused = target;
  if (target != nullptr) tb_node_accessible_set_focused(target, TRUE);
}

}  // namespace

// Whether the view shows now, as its state set says.
static gboolean tb_view_accessible_is_showing(AtkObject* object) {
  AtkStateSet* set = atk_object_ref_state_set(object);
  const gboolean showing = atk_state_set_contains_state(set, ATK_STATE_SHOWING);
  g_object_unref(set);
  return showing;
}

// Signal handler for AtkObject::state-change::showing, whoever emits it (GTK does on map and unmap).
static void showing_said_cb(AtkObject* object, gchar*, gboolean showing, gpointer) {
  TB_VIEW_ACCESSIBLE(object)->said_showing = showing;
}

// Signal handler for GtkWidget::size-allocate. The view only counts as showing once it has a size, which it
// gets after it was mapped, and GTK says nothing then: a reader that read the view's states in between (the
// shell puts it into a window already on screen) would keep taking it for hidden, and its flat review would
// find nothing inside.
static void size_allocate_cb(GtkWidget*, GdkRectangle*, gpointer object) {
  const gboolean showing = tb_view_accessible_is_showing(ATK_OBJECT(object));
  if (showing != TB_VIEW_ACCESSIBLE(object)->said_showing)
    atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_SHOWING, showing);
}

// Implements AtkObject::initialize.
static void tb_view_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->initialize(object, data);
  atk_object_set_role(object, ATK_ROLE_PANEL);
  TB_VIEW_ACCESSIBLE(object)->said_showing = tb_view_accessible_is_showing(object);
  g_signal_connect(object, "state-change::showing", G_CALLBACK(showing_said_cb), nullptr);
  g_signal_connect_object(data, "size-allocate", G_CALLBACK(size_allocate_cb), object, G_CONNECT_AFTER);
}

// Implements AtkObject::get_n_children: the nodes, then the announcements' status bar once there is one.
// Until the tree arrives the view has nothing to say, so it is no more than an empty panel to a reader.
static gint tb_view_accessible_get_n_children(AtkObject* object) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  contents_read(self);
  return static_cast<gint>(self->roots->size()) + (self->announced ? 1 : 0);
}

// Implements AtkObject::ref_child.
static AtkObject* tb_view_accessible_ref_child(AtkObject* object, gint index) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  contents_read(self);
  if (index < 0) return nullptr;
  const auto at = static_cast<size_t>(index);
  if (at == self->roots->size() && self->announced) return ATK_OBJECT(g_object_ref(self->status));
  if (at >= self->roots->size()) return nullptr;
  return ATK_OBJECT(g_object_ref((*self->roots)[at]));
}

// Implements AtkObject::ref_state_set.
static AtkStateSet* tb_view_accessible_ref_state_set(AtkObject* object) {
  AtkStateSet* set = ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->ref_state_set(object);
  // One focused object at a time: a focused control inside takes it from the view.
  if (TB_VIEW_ACCESSIBLE(object)->focused != nullptr) atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
  return set;
}

// Implements AtkObject::focus_event, which GTK emits as the view gains or loses the keyboard focus: the
// focus is told as its focused node's. Before the tree has come there is no node to name, and the bare
// panel is nothing worth saying: the node is told as the tree brings it.
static void tb_view_accessible_focus_event(AtkObject* object, gboolean focus_in) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  if (!self->nodes->empty() && find_node(self, self->focus_id) == nullptr)
    ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->focus_event(object, focus_in);
  else
    move_focus(self, focus_in);
}

// Implements AtkComponent::ref_accessible_at_point.
static AtkObject* tb_view_accessible_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                                             AtkCoordType coord_type) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(component);
  if (gtk_accessible_get_widget(GTK_ACCESSIBLE(self)) == nullptr) return nullptr;
  contents_read(self);
  gint left = 0, top = 0, width = 0, height = 0;
  atk_component_get_extents(component, &left, &top, &width, &height, coord_type);
  TbNodeAccessible* found = tb_node_accessible_deepest_at(*self->roots, x - left, y - top);
  return found ? ATK_OBJECT(g_object_ref(found)) : nullptr;
}

// Installs the component implementation.
static void tb_view_accessible_component_init(AtkComponentIface* iface) {
  iface->ref_accessible_at_point = tb_view_accessible_ref_accessible_at_point;
}

// Implements GObject::finalize.
static void tb_view_accessible_finalize(GObject* object) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  for (const auto& [id, node] : *self->nodes) {
    tb_node_accessible_make_defunct(node);
    g_object_unref(node);
  }
  for (TbNodeAccessible* own : {self->status, TB_NODE_ACCESSIBLE(self->announcement)}) {
    tb_node_accessible_make_defunct(own);
    g_object_unref(own);
  }
  delete self->nodes;
  delete self->roots;
  G_OBJECT_CLASS(tb_view_accessible_parent_class)->finalize(object);
}

// Installs the class's overrides.
static void tb_view_accessible_class_init(TbViewAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tb_view_accessible_finalize;
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->initialize = tb_view_accessible_initialize;
  atk_class->get_n_children = tb_view_accessible_get_n_children;
  atk_class->ref_child = tb_view_accessible_ref_child;
  atk_class->ref_state_set = tb_view_accessible_ref_state_set;
  atk_class->focus_event = tb_view_accessible_focus_event;
}

static void tb_view_accessible_init(TbViewAccessible* self) {
  self->nodes = new std::map<uint64_t, TbNodeAccessible*>();
  self->roots = new std::vector<TbNodeAccessible*>();
  // A notification in a status bar is read by its text alone, without its role.
  TbSemanticsNode status{};
  status.role = TB_SEMANTICS_ROLE_GROUP;
  status.name = status.description = "";
  self->status = tb_node_accessible_new(&status, node_request_cb, self);
  atk_object_set_role(ATK_OBJECT(self->status), ATK_ROLE_STATUSBAR);
  tb_node_accessible_set_parent(self->status, ATK_OBJECT(self));
  self->announcement = tb_notification_accessible_new();
  tb_node_accessible_set_parent(TB_NODE_ACCESSIBLE(self->announcement), ATK_OBJECT(self->status));
  tb_node_accessible_set_children(self->status, {TB_NODE_ACCESSIBLE(self->announcement)});
}

void tb_view_accessible_set_host(TbViewAccessible* self, const TbViewAccessibleHost* host, gpointer view) {
  self->host = host;
  self->view = view;
}

void tb_view_accessible_update(TbViewAccessible* self, const TbSemanticsUpdate* update) {
  auto& nodes = *self->nodes;
  // Gone nodes stay referenced until every list that held them has said they left.
  std::vector<TbNodeAccessible*> gone;
  for (size_t i = 0; i < update->removed_count; ++i) {
    auto found = nodes.find(update->removed[i]);
    if (found == nodes.end()) continue;
    if (found->second == self->focused) self->focused = nullptr;  // it says nothing more, defunct
    gone.push_back(found->second);
    nodes.erase(found);
  }

  uint64_t gained = 0;
  bool lost = nodes.count(self->focus_id) == 0;
  std::vector<TbNodeAccessible*> created;
  for (size_t i = 0; i < update->node_count; ++i) {
    const TbSemanticsNode& in = update->nodes[i];
    if (in.states & TB_SEMANTICS_STATE_FOCUSED) gained = in.id;
    if (in.id == self->focus_id && !(in.states & TB_SEMANTICS_STATE_FOCUSED)) lost = true;
    auto found = nodes.find(in.id);
    if (found != nodes.end()) {
      tb_node_accessible_update(found->second, &in);
      continue;
    }
    TbNodeAccessible* node = tb_text_node_accessible_has_role(in.role)
                                 ? tb_text_node_accessible_new(&in, node_request_cb, self)
                                 : tb_node_accessible_new(&in, node_request_cb, self);
    nodes.emplace(in.id, node);
    created.push_back(node);
  }
  if (gained != 0)
    self->focus_id = gained;
  else if (lost)
    self->focus_id = 0;

  // Links follow the children lists, complete now; parents come first, so a child's new parent is known
  // before the lists that lose it say so.
  for (size_t i = 0; i < update->node_count; ++i) {
    const TbSemanticsNode& in = update->nodes[i];
    TbNodeAccessible* node = nodes.at(in.id);
    std::vector<TbNodeAccessible*> children = nodes_of(self, in.children, in.child_count);
    for (TbNodeAccessible* child : children) tb_node_accessible_set_parent(child, ATK_OBJECT(node));
    tb_node_accessible_set_children(node, std::move(children));
  }
  std::vector<TbNodeAccessible*> roots = nodes_of(self, update->roots, update->root_count);
  // A covered screen's nodes that hung nowhere show again.
  std::vector<TbNodeAccessible*> returning;
  for (TbNodeAccessible* root : roots)
    if (atk_object_get_parent(ATK_OBJECT(root)) == nullptr &&
        std::find(created.begin(), created.end(), root) == created.end())
      returning.push_back(root);
  for (TbNodeAccessible* root : roots) tb_node_accessible_set_parent(root, ATK_OBJECT(self));
  if (roots != *self->roots) {
    std::vector<TbNodeAccessible*> before = std::exchange(*self->roots, std::move(roots));
    // A covered screen keeps its nodes, hanging nowhere until it shows again.
    std::vector<TbNodeAccessible*> covered;
    for (TbNodeAccessible* node : before)
      if (atk_object_get_parent(ATK_OBJECT(node)) == ATK_OBJECT(self) &&
          std::find(self->roots->begin(), self->roots->end(), node) == self->roots->end()) {
        tb_node_accessible_set_parent(node, nullptr);
        covered.push_back(node);
      }
    tb_node_accessible_notify_children(ATK_OBJECT(self), before, *self->roots);
    for (TbNodeAccessible* node : covered) tb_node_accessible_notify_showing(node, FALSE);
  }
  for (TbNodeAccessible* node : returning) tb_node_accessible_notify_showing(node, TRUE);
  // What goes with a gone node leaves it too, each said once, as GTK's containers say it of every child.
  for (TbNodeAccessible* node : gone) tb_node_accessible_release_children(node);
  for (TbNodeAccessible* node : gone) {
    tb_node_accessible_make_defunct(node);
    g_object_unref(node);
  }
  // GTK's focus tracker, which names the focused widget's accessible to assistive technologies, takes the
  // object it is given here in the view's place.
  g_object_set_data(G_OBJECT(self), "gail-focus-object", find_node(self, self->focus_id));
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(self));
  move_focus(self, widget != nullptr && gtk_widget_has_focus(widget));
}

void tb_view_accessible_announce(TbViewAccessible* self, const char* message) {
  if (!self->announced) {
    self->announced = TRUE;
    g_signal_emit_by_name(self, "children-changed::add", static_cast<guint>(self->roots->size()),
                          self->status);
  }
  tb_notification_accessible_show(self->announcement, message);
}
