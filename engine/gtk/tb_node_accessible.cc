// A node answers every question about itself from what it was last told; links to its parent and children
// are unowned, since the tree owns every node by id and no reference cycle may keep one alive.
#include "engine/gtk/tb_node_accessible.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "engine/gtk/tb_node_accessible-private.h"

// Presents the library's semantics nodes to assistive technologies as ATK objects with a component
// and an action interface. Setup copies a node's fields and update later replaces them, telling
// clients what changed; ATK's queries are answered from that copy, with the view's widget
// consulted for window and screen positions. A client's requests go the other way, through the
// request callback with the node's id, and leave the stored state alone. Focus, parent and
// children are set by separate calls, so the caller keeps both directions of a link in step. Those
// links hold no reference, so a node must be unlinked before it is freed.
static void tb_node_accessible_component_init(AtkComponentIface* iface);
static void tb_node_accessible_action_init(AtkActionIface* iface);

// The macro refers to both interface init functions, hence their declarations above it. It also
// defines tb_node_accessible_parent_class, which finalize needs to chain up.
G_DEFINE_TYPE_WITH_CODE(TbNodeAccessible, tb_node_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, tb_node_accessible_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, tb_node_accessible_action_init))

namespace {

AtkRole atk_role_of(TbSemanticsRole role) {
  switch (role) {
    case TB_SEMANTICS_ROLE_GROUP:
      return ATK_ROLE_PANEL;
    case TB_SEMANTICS_ROLE_BUTTON:
      return ATK_ROLE_PUSH_BUTTON;
    case TB_SEMANTICS_ROLE_TOGGLE_BUTTON:
      return ATK_ROLE_TOGGLE_BUTTON;
    case TB_SEMANTICS_ROLE_LINK:
      return ATK_ROLE_LINK;
    case TB_SEMANTICS_ROLE_LABEL:
      return ATK_ROLE_LABEL;
    case TB_SEMANTICS_ROLE_HEADING:
      return ATK_ROLE_HEADING;
    case TB_SEMANTICS_ROLE_IMAGE:
      return ATK_ROLE_IMAGE;
    case TB_SEMANTICS_ROLE_DIALOG:
      return ATK_ROLE_DIALOG;
    case TB_SEMANTICS_ROLE_STATUS:
      return ATK_ROLE_STATUSBAR;
  }
  // Reached only by a value outside the listed roles, which C allows an enum from the library to
  // hold.
  return ATK_ROLE_UNKNOWN;
}

// The view's top left in the coordinates ATK asks for: the view is the widget of the first object above the
// nodes.
void view_origin(TbNodeAccessible* node, AtkCoordType coord_type, gint* x, gint* y) {
  *x = *y = 0;
  // Climbs from node to node until the parent is something else: the view's accessible, or null
  // for a node that hangs nowhere, in which case the origin stays 0, 0.
  AtkObject* top = node->parent;
  while (TB_IS_NODE_ACCESSIBLE(top)) top = TB_NODE_ACCESSIBLE(top)->parent;
  GtkWidget* widget = GTK_IS_ACCESSIBLE(top) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(top)) : nullptr;
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  // A widget that is not realized has no window yet, so positions are then given relative to the
  // view itself.
  if (window == nullptr) return;
  gdk_window_get_origin(window, x, y);
  // A widget without its own window draws into its parent's, so the origin found above is that
  // window's and the widget's offset inside it is still to be added.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    *x += allocation.x;
    *y += allocation.y;
  }
  // Window coordinates are screen coordinates less the toplevel's origin: a view at 500, 300 on
  // screen in a toplevel at 480, 250 starts at 20, 50.
  if (coord_type == ATK_XY_WINDOW) {
    gint top_x = 0, top_y = 0;
    gdk_window_get_origin(gdk_window_get_toplevel(window), &top_x, &top_y);
    *x -= top_x;
    *y -= top_y;
  }
}

// Whether the node hangs below the view: the nodes of a screen that another covers hang nowhere.
bool in_tree(TbNodeAccessible* node) {
  AtkObject* above = node->parent;
  while (TB_IS_NODE_ACCESSIBLE(above)) above = TB_NODE_ACCESSIBLE(above)->parent;
  return above != nullptr;
}

// An empty box is never reported as showing; notify_showing applies the same test, so the signals
// agree with the state set.
bool has_area(TbNodeAccessible* node) {
  return node->width > 0 && node->height > 0;
}

// Tells clients of one state, and only if its bit differs between the two masks. With `inverted`
// the ATK state is the opposite of the bit: when DISABLED goes from clear to set, SENSITIVE is
// reported as false.
void notify_state(TbNodeAccessible* node, uint32_t before, uint32_t after, uint32_t bit, AtkStateType state,
                  bool inverted = false) {
  if ((before & bit) == (after & bit)) return;
  const bool on = (after & bit) != 0;
  atk_object_notify_state_change(ATK_OBJECT(node), state, inverted ? !on : on);
}

}  // namespace

// Implements AtkObject::get_parent.
static AtkObject* tb_node_accessible_get_parent(AtkObject* object) {
  return TB_NODE_ACCESSIBLE(object)->parent;
}

// Implements AtkObject::get_index_in_parent: the node's place among what its parent lists.
static gint tb_node_accessible_get_index_in_parent(AtkObject* object) {
  AtkObject* parent = TB_NODE_ACCESSIBLE(object)->parent;
  if (parent == nullptr) return -1;
  // Asks through ATK's public calls because the parent may be another node or the view's
  // accessible, which keeps its children in its own way.
  const gint count = atk_object_get_n_accessible_children(parent);
  for (gint i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    if (child == nullptr) continue;
    // The reference can go before the comparison, since only the pointer's value is compared. If
    // no child matches, as when the parent has already dropped this node from its list, the answer
    // is -1.
    g_object_unref(child);
    if (child == object) return i;
  }
  return -1;
}

// Implements AtkObject::get_n_children.
static gint tb_node_accessible_get_n_children(AtkObject* object) {
  return static_cast<gint>(TB_NODE_ACCESSIBLE(object)->children->size());
}

// Implements AtkObject::ref_child.
static AtkObject* tb_node_accessible_ref_child(AtkObject* object, gint index) {
  const auto& children = *TB_NODE_ACCESSIBLE(object)->children;
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
  // ATK's caller owns what ref_child returns, so a reference is added here; the list itself holds
  // none.
  return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]));
}

// Implements AtkObject::ref_state_set.
static AtkStateSet* tb_node_accessible_ref_state_set(AtkObject* object) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(object);
  AtkStateSet* set = atk_state_set_new();
  // A node that left the tree reports this state alone, as its other fields are only leftovers
  // from the last update.
  if (self->defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  // Visible stays: the control is there, only its screen is covered, as with a stack's hidden page.
  if (has_area(self) && in_tree(self)) atk_state_set_add_state(set, ATK_STATE_SHOWING);
  // One library bit stands for two ATK states, so update has to announce both when it changes.
  if (!(self->states & TB_SEMANTICS_STATE_DISABLED)) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (self->states & TB_SEMANTICS_STATE_FOCUSABLE) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (self->states & TB_SEMANTICS_STATE_FOCUSED) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (self->role == TB_SEMANTICS_ROLE_TOGGLE_BUTTON) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  // Only checked, as GTK's own toggles say: a pressed state beside it would not follow the changes, which
  // are told for checked alone, and a reader would keep saying "pressed".
  if (self->states & TB_SEMANTICS_STATE_CHECKED) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  if (self->states & TB_SEMANTICS_STATE_MODAL) atk_state_set_add_state(set, ATK_STATE_MODAL);
  return set;
}

// Implements AtkObject::get_attributes.
static AtkAttributeSet* tb_node_accessible_get_attributes(AtkObject* object) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(object);
  // A heading is a screen's title, the top of its outline.
  if (self->defunct || self->role != TB_SEMANTICS_ROLE_HEADING) return nullptr;
  // The caller frees the set together with its strings through GLib, so both are allocated copies
  // and not literals.
  auto* level = g_new(AtkAttribute, 1);
  level->name = g_strdup("level");
  level->value = g_strdup("1");
  return g_slist_append(nullptr, level);
}

// Implements GObject::finalize.
static void tb_node_accessible_finalize(GObject* object) {
  // Frees the vector only; the nodes it lists were never referenced from here, so they must not be
  // unreferenced.
  delete TB_NODE_ACCESSIBLE(object)->children;
  G_OBJECT_CLASS(tb_node_accessible_parent_class)->finalize(object);
}

// Installs the class's overrides.
static void tb_node_accessible_class_init(TbNodeAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tb_node_accessible_finalize;
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->get_parent = tb_node_accessible_get_parent;
  atk_class->get_index_in_parent = tb_node_accessible_get_index_in_parent;
  atk_class->get_n_children = tb_node_accessible_get_n_children;
  atk_class->ref_child = tb_node_accessible_ref_child;
  atk_class->ref_state_set = tb_node_accessible_ref_state_set;
  atk_class->get_attributes = tb_node_accessible_get_attributes;
}

static void tb_node_accessible_init(TbNodeAccessible* self) {
  // GObject hands out zero-filled memory and runs no C++ constructor, so the vector is created by
  // hand. The zero fill also means a new node starts with no parent and not defunct.
  self->children = new std::vector<TbNodeAccessible*>();
}

// Implements AtkComponent::get_extents.
static void tb_node_accessible_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                           gint* height, AtkCoordType coord_type) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(component);
  // Sums are kept as doubles and cut to whole pixels once at the end, so a node at 10.6 in a view
  // at 100 is reported at 110.
  double left = self->x, top = self->y;
  if (coord_type == ATK_XY_PARENT) {
    // Both positions count from the view's top left, so a child at x 50 in a node at x 40 is at
    // 10. A node directly below the view needs no change.
    if (TB_IS_NODE_ACCESSIBLE(self->parent)) {
      left -= TB_NODE_ACCESSIBLE(self->parent)->x;
      top -= TB_NODE_ACCESSIBLE(self->parent)->y;
    }
  } else {
    gint origin_x = 0, origin_y = 0;
    view_origin(self, coord_type, &origin_x, &origin_y);
    left += origin_x;
    top += origin_y;
  }
  *x = static_cast<gint>(left);
  *y = static_cast<gint>(top);
  *width = static_cast<gint>(self->width);
  *height = static_cast<gint>(self->height);
}

// Implements AtkComponent::grab_focus.
static gboolean tb_node_accessible_grab_focus(AtkComponent* component) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(component);
  if (self->defunct || !(self->states & TB_SEMANTICS_STATE_FOCUSABLE)) return FALSE;
  // The NONE action stands for a focus request here. The focused bit stays as it is until the
  // owner calls set_focused.
  return self->request(self->owner, self->id, TB_SEMANTICS_ACTION_NONE);
}

// Implements AtkComponent::contains.
static gboolean tb_node_accessible_contains(AtkComponent* component, gint x, gint y,
                                            AtkCoordType coord_type) {
  if (TB_NODE_ACCESSIBLE(component)->defunct) return FALSE;
  gint left = 0, top = 0, width = 0, height = 0;
  tb_node_accessible_get_extents(component, &left, &top, &width, &height, coord_type);
  // The right and bottom edges are outside: with left 10 and width 5, x from 10 to 14 is inside
  // and 15 is not, so touching neighbours never both claim a point.
  return x >= left && y >= top && x < left + width && y < top + height;
}

// Implements AtkComponent::ref_accessible_at_point.
static AtkObject* tb_node_accessible_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                                             AtkCoordType coord_type) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(component);
  if (self->defunct) return nullptr;
  // The node's own extents in the point's coordinates give the offset to the view's logical pixels.
  gint left = 0, top = 0, width = 0, height = 0;
  tb_node_accessible_get_extents(component, &left, &top, &width, &height, coord_type);
  // With the node at x 40 in the view and reported at 140 on screen, a point at 150 becomes 150 -
  // 140 + 40 = 50.
  const gint view_x = x - left + static_cast<gint>(self->x);
  const gint view_y = y - top + static_cast<gint>(self->y);
  // Only descendants are searched, so a point on the node but on none of its children gives null.
  TbNodeAccessible* found = tb_node_accessible_deepest_at(*self->children, view_x, view_y);
  return found ? ATK_OBJECT(g_object_ref(found)) : nullptr;
}

// Installs the component implementation.
static void tb_node_accessible_component_init(AtkComponentIface* iface) {
  iface->get_extents = tb_node_accessible_get_extents;
  iface->contains = tb_node_accessible_contains;
  iface->ref_accessible_at_point = tb_node_accessible_ref_accessible_at_point;
  iface->grab_focus = tb_node_accessible_grab_focus;
}

// Implements AtkAction::get_n_actions.
static gint tb_node_accessible_get_n_actions(AtkAction* action) {
  // A node has one action at most, which is why index 0 is the only one do_action and get_name
  // accept.
  return TB_NODE_ACCESSIBLE(action)->action == TB_SEMANTICS_ACTION_NONE ? 0 : 1;
}

// Implements AtkAction::do_action.
static gboolean tb_node_accessible_do_action(AtkAction* action, gint index) {
  TbNodeAccessible* self = TB_NODE_ACCESSIBLE(action);
  // A disabled node still lists its action but refuses to run it, and a defunct one no longer
  // calls its owner.
  if (index != 0 || self->action == TB_SEMANTICS_ACTION_NONE || self->defunct ||
      (self->states & TB_SEMANTICS_STATE_DISABLED))
    return FALSE;
  return self->request(self->owner, self->id, self->action);
}

// Implements AtkAction::get_name.
static const gchar* tb_node_accessible_get_action_name(AtkAction* action, gint index) {
  if (index != 0) return nullptr;
  switch (TB_NODE_ACCESSIBLE(action)->action) {
    case TB_SEMANTICS_ACTION_ACTIVATE:
      return "click";
    case TB_SEMANTICS_ACTION_TAP:
      return "tap";
    case TB_SEMANTICS_ACTION_NONE:
      break;
  }
  return nullptr;
}

// Installs the action implementation.
static void tb_node_accessible_action_init(AtkActionIface* iface) {
  iface->get_n_actions = tb_node_accessible_get_n_actions;
  iface->do_action = tb_node_accessible_do_action;
  iface->get_name = tb_node_accessible_get_action_name;
}

// Fills in a fresh node without emitting a focus change or linking it to a parent. The focused bit
// is masked out even if the library sent it, so that focus arrives through set_focused, which also
// notifies clients.
void tb_node_accessible_setup(TbNodeAccessible* self, const TbSemanticsNode* node, TbNodeRequestFn request,
                              gpointer owner) {
  self->id = node->id;
  self->role = node->role;
  self->states = node->states & ~TB_SEMANTICS_STATE_FOCUSED;
  self->action = node->action;
  self->x = node->x, self->y = node->y, self->width = node->width, self->height = node->height;
  self->request = request;
  self->owner = owner;
  atk_object_set_role(ATK_OBJECT(self), atk_role_of(node->role));
  atk_object_set_name(ATK_OBJECT(self), node->name);
  atk_object_set_description(ATK_OBJECT(self), node->description);
}

TbNodeAccessible* tb_node_accessible_new(const TbSemanticsNode* node, TbNodeRequestFn request,
                                         gpointer owner) {
  auto* self = TB_NODE_ACCESSIBLE(g_object_new(TB_TYPE_NODE_ACCESSIBLE, nullptr));
  tb_node_accessible_setup(self, node, request, owner);
  return self;
}

uint64_t tb_node_accessible_get_id(TbNodeAccessible* self) {
  return self->id;
}

uint32_t tb_node_accessible_get_states(TbNodeAccessible* self) {
  return self->states;
}

// Compares each group of fields with the stored one, so a node sent again unchanged emits nothing.
// Parent and children are not touched here.
void tb_node_accessible_update(TbNodeAccessible* self, const TbSemanticsNode* node) {
  AtkObject* object = ATK_OBJECT(self);
  if (self->role != node->role) {
    self->role = node->role;
    atk_object_set_role(object, atk_role_of(node->role));
  }
  // g_strcmp0 accepts null on either side and treats two nulls as equal, so a missing name needs
  // no case of its own.
  if (g_strcmp0(object->name, node->name) != 0) atk_object_set_name(object, node->name);
  if (g_strcmp0(object->description, node->description) != 0)
    atk_object_set_description(object, node->description);
  // The old bits are kept until the comparisons below, while the new ones are stored first, so a
  // client that reads the state set from a signal handler gets the new states.
  const uint32_t before = self->states;
  // Focus stays as it was: the owner moves it once every node is up to date.
  self->states = (node->states & ~TB_SEMANTICS_STATE_FOCUSED) | (before & TB_SEMANTICS_STATE_FOCUSED);
  self->action = node->action;
  notify_state(self, before, self->states, TB_SEMANTICS_STATE_CHECKED, ATK_STATE_CHECKED);
  notify_state(self, before, self->states, TB_SEMANTICS_STATE_DISABLED, ATK_STATE_SENSITIVE, true);
  notify_state(self, before, self->states, TB_SEMANTICS_STATE_DISABLED, ATK_STATE_ENABLED, true);
  notify_state(self, before, self->states, TB_SEMANTICS_STATE_FOCUSABLE, ATK_STATE_FOCUSABLE);
  if (self->x != node->x || self->y != node->y || self->width != node->width ||
      self->height != node->height) {
    // The new box is stored before get_extents runs, because the signal must carry the new bounds.
    self->x = node->x, self->y = node->y, self->width = node->width, self->height = node->height;
    AtkRectangle bounds;
    tb_node_accessible_get_extents(ATK_COMPONENT(self), &bounds.x, &bounds.y, &bounds.width, &bounds.height,
                                   ATK_XY_SCREEN);
    g_signal_emit_by_name(self, "bounds-changed", &bounds);
  }
}

// Emits the change on every call without comparing, so it should be called only when focus really
// moves.
void tb_node_accessible_set_focused(TbNodeAccessible* self, gboolean focused) {
  if (focused)
    self->states |= TB_SEMANTICS_STATE_FOCUSED;
  else
    self->states &= ~TB_SEMANTICS_STATE_FOCUSED;
  atk_object_notify_state_change(ATK_OBJECT(self), ATK_STATE_FOCUSED, focused);
}

// Changes the upward link alone: no signal is sent, and neither the old nor the new parent's child
// list is altered.
void tb_node_accessible_set_parent(TbNodeAccessible* self, AtkObject* parent) {
  self->parent = parent;
}

void tb_node_accessible_set_children(TbNodeAccessible* self, std::vector<TbNodeAccessible*> children) {
  if (children == *self->children) return;
  // The new list is in place before the signals go out, so a client that asks for children in its
  // handler already sees them.
  std::vector<TbNodeAccessible*> before = std::exchange(*self->children, std::move(children));
  tb_node_accessible_notify_children(ATK_OBJECT(self), before, *self->children);
}

// Passes the news down the whole subtree. A node without area is skipped itself, but its children
// are still told, since they may have boxes of their own.
void tb_node_accessible_notify_showing(TbNodeAccessible* self, gboolean showing) {
  if (has_area(self)) atk_object_notify_state_change(ATK_OBJECT(self), ATK_STATE_SHOWING, showing);
  for (TbNodeAccessible* child : *self->children) tb_node_accessible_notify_showing(child, showing);
}

// Drops the children that still name this node as their parent and keeps those already moved
// elsewhere. The removals are announced while the old list is still in place; as the kept nodes
// are a subset of it, no additions are emitted.
void tb_node_accessible_release_children(TbNodeAccessible* self) {
  std::vector<TbNodeAccessible*> moved;
  for (TbNodeAccessible* child : *self->children)
    if (child->parent != ATK_OBJECT(self)) moved.push_back(child);
  tb_node_accessible_notify_children(ATK_OBJECT(self), *self->children, moved);
  *self->children = std::move(moved);
}

// The flag is set first, so clients reacting to the final signal find only the defunct state.
// Children are let go only if they still point here; one that has a new parent keeps that link.
void tb_node_accessible_make_defunct(TbNodeAccessible* self) {
  self->defunct = TRUE;
  self->parent = nullptr;
  for (TbNodeAccessible* child : *self->children)
    if (child->parent == ATK_OBJECT(self)) child->parent = nullptr;
  self->children->clear();
  atk_object_notify_state_change(ATK_OBJECT(self), ATK_STATE_DEFUNCT, TRUE);
}

// Emits the difference between two child lists, removals with their old positions and then
// additions with their new ones. From A, B, C to A, C, D it reports B removed at 1 and D added at
// 2. A pure change of order emits nothing.
void tb_node_accessible_notify_children(AtkObject* parent, const std::vector<TbNodeAccessible*>& before,
                                        const std::vector<TbNodeAccessible*>& after) {
  auto contains = [](const std::vector<TbNodeAccessible*>& list, TbNodeAccessible* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
  };
  for (size_t i = 0; i < before.size(); ++i)
    if (!contains(after, before[i]))
      g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), before[i]);
  for (size_t i = 0; i < after.size(); ++i)
    if (!contains(before, after[i]))
      g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), after[i]);
}

// Later siblings are drawn above earlier ones, so they are asked first. Boxes are compared as get_extents
// reports them, so a point inside the extents a client read is inside.
TbNodeAccessible* tb_node_accessible_deepest_at(const std::vector<TbNodeAccessible*>& nodes, gint x, gint y) {
  for (auto at = nodes.rbegin(); at != nodes.rend(); ++at) {
    TbNodeAccessible* node = *at;
    // Position and size are cut to whole pixels separately, so a node 0.5 wide counts as 0 wide
    // and cannot be hit.
    const gint left = static_cast<gint>(node->x), top = static_cast<gint>(node->y);
    if (x < left || y < top || x >= left + static_cast<gint>(node->width) ||
        y >= top + static_cast<gint>(node->height))
      continue;
    TbNodeAccessible* inner = tb_node_accessible_deepest_at(*node->children, x, y);
    // The first box that holds the point settles the search: siblings drawn below it are not
    // tried, and a child is found only where its parent's box also covers the point.
    return inner ? inner : node;
  }
  return nullptr;
}
