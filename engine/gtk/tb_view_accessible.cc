// Each node of the library's tree is an AtkObject of its own, as web engines expose their rendered tree. The
// view's accessible owns the nodes by id and keeps their links; a node that leaves the tree turns defunct,
// since an assistive technology may still hold it.
#include "engine/gtk/tb_view_accessible.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/gtk/tb_host_loop.h"
#include "engine/gtk/tb_node_accessible.h"
#include "engine/gtk/tb_text_node_accessible.h"

struct _TbViewAccessible {
  GtkWidgetAccessible parent_instance;
  std::map<uint64_t, TbNodeAccessible*>* nodes;  // (owned refs) the tree, by id
  std::vector<TbNodeAccessible*>* roots;         // (owned vector, unowned nodes) the nodes directly below
  TbNodeAccessible* announcer;                   // (owned) the polite live region, the view's last child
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

// Implements AtkObject::get_n_children: the nodes, then the announcer.
static gint tb_view_accessible_get_n_children(AtkObject* object) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  contents_read(self);
  return static_cast<gint>(self->roots->size()) + 1;
}

// Implements AtkObject::ref_child.
static AtkObject* tb_view_accessible_ref_child(AtkObject* object, gint index) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  contents_read(self);
  if (index < 0) return nullptr;
  const auto at = static_cast<size_t>(index);
  if (at == self->roots->size()) return ATK_OBJECT(g_object_ref(self->announcer));
  if (at > self->roots->size()) return nullptr;
  return ATK_OBJECT(g_object_ref((*self->roots)[at]));
}

// Implements AtkObject::ref_state_set.
static AtkStateSet* tb_view_accessible_ref_state_set(AtkObject* object) {
  AtkStateSet* set = ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->ref_state_set(object);
  // One focused object at a time: a focused control inside takes it from the view.
  for (const auto& [id, node] : *TB_VIEW_ACCESSIBLE(object)->nodes)
    if (tb_node_accessible_get_states(node) & TB_SEMANTICS_STATE_FOCUSED)
      atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
  return set;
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
  tb_node_accessible_make_defunct(self->announcer);
  g_object_unref(self->announcer);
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
}

static void tb_view_accessible_init(TbViewAccessible* self) {
  self->nodes = new std::map<uint64_t, TbNodeAccessible*>();
  self->roots = new std::vector<TbNodeAccessible*>();
  TbSemanticsNode announcer{};
  announcer.role = TB_SEMANTICS_ROLE_STATUS;
  announcer.name = announcer.description = "";
  self->announcer = tb_text_node_accessible_new(&announcer, node_request_cb, self);
  tb_node_accessible_set_parent(self->announcer, ATK_OBJECT(self));
  tb_node_accessible_set_live_region(self->announcer);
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
    gone.push_back(found->second);
    nodes.erase(found);
  }

  std::vector<TbNodeAccessible*> focused;
  for (size_t i = 0; i < update->node_count; ++i) {
    const TbSemanticsNode& in = update->nodes[i];
    const bool focus = in.states & TB_SEMANTICS_STATE_FOCUSED;
    auto found = nodes.find(in.id);
    if (found == nodes.end()) {
      TbNodeAccessible* node = tb_text_node_accessible_has_role(in.role)
                                   ? tb_text_node_accessible_new(&in, node_request_cb, self)
                                   : tb_node_accessible_new(&in, node_request_cb, self);
      nodes.emplace(in.id, node);
      if (focus) focused.push_back(node);
      continue;
    }
    TbNodeAccessible* node = found->second;
    const bool had_focus = tb_node_accessible_get_states(node) & TB_SEMANTICS_STATE_FOCUSED;
    tb_node_accessible_update(node, &in);
    // Focus leaves before it arrives elsewhere.
    if (had_focus && !focus) tb_node_accessible_set_focused(node, FALSE);
    if (!had_focus && focus) focused.push_back(node);
  }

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
  for (TbNodeAccessible* root : roots) tb_node_accessible_set_parent(root, ATK_OBJECT(self));
  if (roots != *self->roots) {
    std::vector<TbNodeAccessible*> before = std::exchange(*self->roots, std::move(roots));
    tb_node_accessible_notify_children(ATK_OBJECT(self), before, *self->roots);
  }
  for (TbNodeAccessible* node : gone) {
    tb_node_accessible_make_defunct(node);
    g_object_unref(node);
  }
  for (TbNodeAccessible* node : focused) tb_node_accessible_set_focused(node, TRUE);
}

void tb_view_accessible_announce(TbViewAccessible* self, const char* message) {
  // The same message again is still news: clear it first, so the text changes either way.
  atk_object_set_name(ATK_OBJECT(self->announcer), "");
  atk_object_set_name(ATK_OBJECT(self->announcer), message);
}
