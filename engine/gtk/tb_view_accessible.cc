// Each node of the library's tree is an AtkObject of its own, as web engines expose their rendered tree. The
// view's accessible owns the nodes by id and answers for their parent links, so no reference cycle keeps a
// node alive; a node that leaves the tree turns defunct, since an assistive technology may still hold it.
#include "engine/gtk/tb_view_accessible.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/gtk/tb_host_loop.h"
#include "engine/gtk/tb_view-private.h"

namespace {

// What the library said of a node, as last received.
struct NodeData {
  // The announcer keeps the default 0. It is held outside the id map, and 0 stands for the view
  // wherever a parent id is read.
  uint64_t id = 0;
  TbSemanticsRole role = TB_SEMANTICS_ROLE_GROUP;
  // A bit mask of TB_SEMANTICS_STATE_ values. An update compares the old mask with the new one to
  // decide which state changes to signal.
  uint32_t states = 0;
  // NONE means that the node offers no action to ATK.
  TbSemanticsAction action = TB_SEMANTICS_ACTION_NONE;
  double x = 0, y = 0, width = 0, height = 0;  // logical pixels from the view's top left
  // Ids rather than pointers, in reading order. An id may have no node in the map, so lookups
  // through this list check for null.
  std::vector<uint64_t> children;
  // Worked out at the end of an update from the children lists and the roots.
  uint64_t parent = 0;  // 0: directly below the view
  // Goes from false to true once, in make_defunct; a node that has left the tree does not come
  // back as the same object.
  bool defunct = false;
};

}  // namespace

// The parent instance has to stay the first field, because GObject casts the same pointer between
// the two types.
struct TbNodeAccessible {
  AtkObject parent_instance;
  TbViewAccessible* view;  // (nullable, unowned) cleared when the node leaves the tree
  NodeData* data;          // (owned)
};
struct TbNodeAccessibleClass {
  AtkObjectClass parent_class;
};

// Labels, headings, messages and the live region: nodes whose name is their text.
struct TbTextNodeAccessible {
  // Adds no fields. It is a type of its own because ATK interfaces belong to a GType, so other
  // nodes do not claim to hold text.
  TbNodeAccessible parent_instance;
};
struct TbTextNodeAccessibleClass {
  TbNodeAccessibleClass parent_class;
};

// The map holds one reference on each node. Nodes point back without a reference, so their view
// pointer has to be cleared before this object is freed.
struct _TbViewAccessible {
  GtkWidgetAccessible parent_instance;
  std::map<uint64_t, TbNodeAccessible*>* nodes;  // (owned refs) the tree, by id
  std::vector<uint64_t>* roots;                  // (owned) the nodes directly below the view
  TbNodeAccessible* announcer;                   // (owned) the polite live region, the view's last child
};

// Declared ahead because the type macros below name these functions before their definitions.
static void tb_node_accessible_component_init(AtkComponentIface* iface);
static void tb_node_accessible_action_init(AtkActionIface* iface);
static void tb_text_node_accessible_text_init(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(TbNodeAccessible, tb_node_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, tb_node_accessible_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, tb_node_accessible_action_init))
G_DEFINE_TYPE_WITH_CODE(TbTextNodeAccessible, tb_text_node_accessible, tb_node_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, tb_text_node_accessible_text_init))
static void tb_view_accessible_component_init(AtkComponentIface* iface);
// The view answers for the point itself; the rest of its component stays the widget's.
G_DEFINE_TYPE_WITH_CODE(TbViewAccessible, tb_view_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, tb_view_accessible_component_init))

namespace {

// Does the job of the usual cast macro, which these file-local types do not declare. It takes any
// instance pointer, so ATK objects and interface pointers go through it alike.
TbNodeAccessible* node_of(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, tb_node_accessible_get_type(), TbNodeAccessible);
}

// Decides in new_node which of the two GTypes a node is created with; an object's GType cannot
// change afterwards.
bool has_text(TbSemanticsRole role) {
  return role == TB_SEMANTICS_ROLE_LABEL || role == TB_SEMANTICS_ROLE_HEADING ||
         role == TB_SEMANTICS_ROLE_STATUS;
}

AtkRole atk_role_of(TbSemanticsRole role) {
  // There is no default case, so the compiler can warn when a role is added to the enum and not
  // mapped here.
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
    case TB_SEMANTICS_ROLE_ALERT:
      return ATK_ROLE_ALERT;
    case TB_SEMANTICS_ROLE_STATUS:
      return ATK_ROLE_STATUSBAR;
  }
  // Reached when the number received is none of the roles listed above.
  return ATK_ROLE_UNKNOWN;
}

// Returns a borrowed pointer, or null for an unknown id. A null view is accepted because defunct
// nodes have one, which spares callers a test.
TbNodeAccessible* find_node(TbViewAccessible* view, uint64_t id) {
  if (view == nullptr) return nullptr;
  auto found = view->nodes->find(id);
  return found == view->nodes->end() ? nullptr : found->second;
}

// The ids below `parent` (0: the view), in reading order.
const std::vector<uint64_t>* siblings_below(TbViewAccessible* view, uint64_t parent) {
  if (parent == 0) return view->roots;
  TbNodeAccessible* node = find_node(view, parent);
  return node ? &node->data->children : nullptr;
}

// A call into the library, made from the loop after the ATK call that asked for it has returned.
struct LibraryCall {
  // Weak, because the widget may be destroyed between the ATK call and the turn of the loop that
  // runs this.
  GWeakRef view;
  uint64_t id;
  TbSemanticsAction action;  // NONE: move the focus
};

// Owns the call it is given and frees it whether or not the view still exists.
void run_library_call(void* data) {
  auto* call = static_cast<LibraryCall*>(data);
  // Getting the weak reference yields a strong one or null, so the widget stays alive while the
  // library runs, even if the library's reaction drops the last other reference.
  if (GtkWidget* widget = static_cast<GtkWidget*>(g_weak_ref_get(&call->view))) {
    if (call->action == TB_SEMANTICS_ACTION_NONE)
      tb_view_semantics_focus(TB_VIEW(widget), call->id);
    else
      tb_view_semantics_action(TB_VIEW(widget), call->id, call->action);
    g_object_unref(widget);
  }
  // GObject remembers the address of a weak reference, so it has to be cleared before its memory
  // is freed.
  g_weak_ref_clear(&call->view);
  delete call;
}

// True means that the call was queued, not that the library has carried it out. A node that is
// defunct, or whose widget is gone, gives false and queues nothing.
bool post_library_call(TbNodeAccessible* node, TbSemanticsAction action) {
  GtkWidget* widget = node->view ? gtk_accessible_get_widget(GTK_ACCESSIBLE(node->view)) : nullptr;
  if (widget == nullptr) return false;
  // The id is copied instead of keeping the node, so the node may leave the tree before the call
  // runs.
  auto* call = new LibraryCall{{}, node->data->id, action};
  // Initialized in its final place on the heap, since a GWeakRef must not be moved or copied once
  // it is set up.
  g_weak_ref_init(&call->view, widget);
  tb::postTask(run_library_call, call);
  return true;
}

// The view's top left in the coordinates ATK asks for.
void view_origin(TbViewAccessible* view, AtkCoordType coord_type, gint* x, gint* y) {
  *x = *y = 0;
  GtkWidget* widget = view ? gtk_accessible_get_widget(GTK_ACCESSIBLE(view)) : nullptr;
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  // Without a widget or a realized window the origin stays at 0, 0.
  if (window == nullptr) return;
  gdk_window_get_origin(window, x, y);
  // A widget without a window of its own draws on its parent's window, so its place inside that
  // window has to be added.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    *x += allocation.x;
    *y += allocation.y;
  }
  // Screen coordinates become window coordinates by taking off the toplevel's origin: a view at
  // 500, 300 in a toplevel at 480, 260 gives 20, 40.
  if (coord_type == ATK_XY_WINDOW) {
    gint top_x = 0, top_y = 0;
    gdk_window_get_origin(gdk_window_get_toplevel(window), &top_x, &top_y);
    *x -= top_x;
    *y -= top_y;
  }
}

// The deepest node among `ids` (and their descendants) whose box holds the point, given in the view's
// logical pixels. Later siblings are drawn above earlier ones, so they are asked first. Boxes are compared as
// get_extents reports them, so a point inside the extents a client read is inside.
TbNodeAccessible* deepest_at(TbViewAccessible* view, const std::vector<uint64_t>& ids, gint x, gint y) {
  // Walks backwards so that the sibling drawn on top wins. The first box that holds the point ends
  // the search, even if an earlier sibling holds it too.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    TbNodeAccessible* node = find_node(view, *id);
    if (node == nullptr) continue;
    const NodeData& data = *node->data;
    // Fractions are cut off as in get_extents: x 10.6 with width 20.7 becomes left 10 and width
    // 20, so 29 is inside and 30 is outside.
    const gint left = static_cast<gint>(data.x), top = static_cast<gint>(data.y);
    if (x < left || y < top || x >= left + static_cast<gint>(data.width) ||
        y >= top + static_cast<gint>(data.height))
      continue;
    // Node positions are all relative to the view, so the point is passed down unchanged. A child
    // that sticks out of its parent's box is not found there, because the parent is tested first.
    TbNodeAccessible* inner = deepest_at(view, data.children, x, y);
    return inner ? inner : node;
  }
  return nullptr;
}

}  // namespace

// ---- Nodes ----

static AtkObject* tb_node_accessible_get_parent(AtkObject* object) {
  TbNodeAccessible* node = node_of(object);
  // The view pointer is null once the node has left the tree, so there is no parent to ask for.
  if (node->data->defunct || node->view == nullptr) return nullptr;
  // The returned parent is borrowed, as ATK expects of get_parent; ref_child, by contrast, hands
  // out a new reference.
  if (node->data->parent == 0) return ATK_OBJECT(node->view);
  return ATK_OBJECT(find_node(node->view, node->data->parent));
}

static gint tb_node_accessible_get_index_in_parent(AtkObject* object) {
  TbNodeAccessible* node = node_of(object);
  if (node->data->defunct || node->view == nullptr) return -1;
  // The index is searched for on each call instead of being stored, so it cannot go stale when the
  // lists change.
  const std::vector<uint64_t>* siblings = siblings_below(node->view, node->data->parent);
  if (siblings == nullptr) return -1;
  for (size_t i = 0; i < siblings->size(); ++i)
    if ((*siblings)[i] == node->data->id) return static_cast<gint>(i);
  return -1;
}

static gint tb_node_accessible_get_n_children(AtkObject* object) {
  TbNodeAccessible* node = node_of(object);
  // Counts the listed ids. An id without a node is counted too, and ref_child returns null for it.
  return node->data->defunct ? 0 : static_cast<gint>(node->data->children.size());
}

static AtkObject* tb_node_accessible_ref_child(AtkObject* object, gint index) {
  TbNodeAccessible* node = node_of(object);
  // The negative test has to come before the cast, which would turn -1 into a huge unsigned index.
  if (node->data->defunct || index < 0 || static_cast<size_t>(index) >= node->data->children.size())
    return nullptr;
  TbNodeAccessible* child = find_node(node->view, node->data->children[index]);
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

static AtkStateSet* tb_node_accessible_ref_state_set(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  const NodeData& data = *node_of(object)->data;
  // A defunct node reports this one state, because what is left in its data no longer describes
  // anything on screen.
  if (data.defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  // A node with an empty box is still VISIBLE but not SHOWING, as it covers no pixel.
  if (data.width > 0 && data.height > 0) atk_state_set_add_state(set, ATK_STATE_SHOWING);
  // The library sends the negative, DISABLED, while ATK has two positive states for it, so both
  // are set when the bit is clear.
  if (!(data.states & TB_SEMANTICS_STATE_DISABLED)) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (data.states & TB_SEMANTICS_STATE_FOCUSABLE) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (data.states & TB_SEMANTICS_STATE_FOCUSED) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (data.role == TB_SEMANTICS_ROLE_TOGGLE_BUTTON) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  // One bit of the library sets two ATK states, so a client that looks for either CHECKED or
  // PRESSED finds the toggle on.
  if (data.states & TB_SEMANTICS_STATE_CHECKED) {
    atk_state_set_add_state(set, ATK_STATE_CHECKED);
    atk_state_set_add_state(set, ATK_STATE_PRESSED);
  }
  if (data.states & TB_SEMANTICS_STATE_MODAL) atk_state_set_add_state(set, ATK_STATE_MODAL);
  return set;
}

// The caller owns the list and frees it with its strings, which is why names and values are
// duplicated. A node with nothing to say returns null, the empty GSList.
static AtkAttributeSet* tb_node_accessible_get_attributes(AtkObject* object) {
  TbNodeAccessible* node = node_of(object);
  AtkAttributeSet* attributes = nullptr;
  auto add = [&](const char* name, const char* value) {
    auto* attribute = g_new(AtkAttribute, 1);
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    // Assigns the result back because appending to an empty list creates its head.
    attributes = g_slist_append(attributes, attribute);
  };
  // A heading is a screen's title, the top of its outline.
  if (!node->data->defunct && node->data->role == TB_SEMANTICS_ROLE_HEADING) add("level", "1");
  // The attributes by which screen readers know a live region, as web content marks one.
  if (node->view != nullptr && node->view->announcer == node) {
    for (const char* name : {"live", "container-live"}) add(name, "polite");
    for (const char* name : {"atomic", "container-atomic"}) add(name, "true");
  }
  return attributes;
}

static void tb_node_accessible_finalize(GObject* object) {
  // The data lives as long as the object, not as long as its place in the tree: a client that
  // still holds a defunct node can go on asking it questions.
  delete node_of(object)->data;
  G_OBJECT_CLASS(tb_node_accessible_parent_class)->finalize(object);
}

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
  // Created here, before anyone can get hold of the object, so the methods can read the data
  // without a null test.
  self->data = new NodeData();
}

static void tb_node_accessible_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                           gint* height, AtkCoordType coord_type) {
  TbNodeAccessible* node = node_of(component);
  const NodeData& data = *node->data;
  // The stored position is relative to the view's top left; the two branches below turn it into
  // the coordinates asked for.
  double left = data.x, top = data.y;
  if (coord_type == ATK_XY_PARENT) {
    // A node at x 120 below a parent at x 100 reports 20. Directly below the view no parent node
    // is found, and the stored position is already the right answer.
    if (TbNodeAccessible* parent = find_node(node->view, data.parent)) {
      left -= parent->data->x;
      top -= parent->data->y;
    }
  } else {
    gint origin_x = 0, origin_y = 0;
    // With the view at x 500 on the screen, a node at x 120 reports 620. If the view has no
    // window, the position stays relative to the view.
    view_origin(node->view, coord_type, &origin_x, &origin_y);
    left += origin_x;
    top += origin_y;
  }
  *x = static_cast<gint>(left);
  *y = static_cast<gint>(top);
  *width = static_cast<gint>(data.width);
  *height = static_cast<gint>(data.height);
}

static gboolean tb_node_accessible_grab_focus(AtkComponent* component) {
  TbNodeAccessible* node = node_of(component);
  // A defunct node needs no test here: its view is null, so post_library_call returns false.
  if (!(node->data->states & TB_SEMANTICS_STATE_FOCUSABLE)) return FALSE;
  // NONE is the mark by which run_library_call knows that the focus is to move.
  return post_library_call(node, TB_SEMANTICS_ACTION_NONE);
}

static gboolean tb_node_accessible_contains(AtkComponent* component, gint x, gint y,
                                            AtkCoordType coord_type) {
  TbNodeAccessible* node = node_of(component);
  if (node->data->defunct) return FALSE;
  gint left = 0, top = 0, width = 0, height = 0;
  tb_node_accessible_get_extents(component, &left, &top, &width, &height, coord_type);
  // The right and bottom edges are outside: left 10 with width 20 holds 10 to 29. Two boxes side
  // by side therefore never both claim a pixel, and an empty box holds none.
  return x >= left && y >= top && x < left + width && y < top + height;
}

static AtkObject* tb_node_accessible_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                                             AtkCoordType coord_type) {
  TbNodeAccessible* node = node_of(component);
  if (node->data->defunct || node->view == nullptr) return nullptr;
  // The node's own extents in the point's coordinates give the offset to the view's logical pixels.
  gint left = 0, top = 0, width = 0, height = 0;
  tb_node_accessible_get_extents(component, &left, &top, &width, &height, coord_type);
  // With the node at 40 in the view and its extents starting at 540, a point at 550 becomes 550 -
  // 540 + 40 = 50 in the view.
  const gint view_x = x - left + static_cast<gint>(node->data->x);
  const gint view_y = y - top + static_cast<gint>(node->data->y);
  // The search covers the descendants alone, so a point on the node's own bare area gives null.
  // The result is borrowed from the map and needs the reference taken below.
  TbNodeAccessible* found = deepest_at(node->view, node->data->children, view_x, view_y);
  return found ? ATK_OBJECT(g_object_ref(found)) : nullptr;
}

static void tb_node_accessible_component_init(AtkComponentIface* iface) {
  iface->get_extents = tb_node_accessible_get_extents;
  iface->contains = tb_node_accessible_contains;
  iface->ref_accessible_at_point = tb_node_accessible_ref_accessible_at_point;
  iface->grab_focus = tb_node_accessible_grab_focus;
}

static gint tb_node_accessible_get_n_actions(AtkAction* action) {
  return node_of(action)->data->action == TB_SEMANTICS_ACTION_NONE ? 0 : 1;
}

static gboolean tb_node_accessible_do_action(AtkAction* action, gint index) {
  TbNodeAccessible* node = node_of(action);
  const NodeData& data = *node->data;
  // A disabled node still lists its action but refuses to run it.
  if (index != 0 || data.action == TB_SEMANTICS_ACTION_NONE || data.defunct ||
      (data.states & TB_SEMANTICS_STATE_DISABLED))
    return FALSE;
  // The library runs the action later from the loop, so TRUE reports that it was accepted for
  // delivery.
  return post_library_call(node, data.action);
}

static const gchar* tb_node_accessible_get_action_name(AtkAction* action, gint index) {
  const NodeData& data = *node_of(action)->data;
  // There is at most one action, so 0 is the one valid index.
  if (index != 0) return nullptr;
  switch (data.action) {
    case TB_SEMANTICS_ACTION_ACTIVATE:
      return "click";
    case TB_SEMANTICS_ACTION_TAP:
      return "tap";
    case TB_SEMANTICS_ACTION_NONE:
      break;
  }
  return nullptr;
}

static void tb_node_accessible_action_init(AtkActionIface* iface) {
  iface->get_n_actions = tb_node_accessible_get_n_actions;
  iface->do_action = tb_node_accessible_do_action;
  iface->get_name = tb_node_accessible_get_action_name;
}

// ---- Text nodes ----

static const gchar* text_of(gpointer object) {
  // ATK leaves the name null until it is first set, as on the announcer before its first message;
  // the text methods then see an empty string.
  const gchar* name = ATK_OBJECT(object)->name;
  return name ? name : "";
}

// Offsets count characters, not bytes. The result is a new string that the caller frees, also when
// the range is empty.
static gchar* tb_text_node_accessible_get_text(AtkText* text, gint start, gint end) {
  const gchar* all = text_of(text);
  const glong length = g_utf8_strlen(all, -1);
  // A negative end means the end of the text: for a text of 5 characters, 0 to -1 gives all 5, and
  // so does 0 to 99.
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0) start = 0;
  // Ranges that are empty or reversed end here, so the substring call below gets a start before
  // its end, both within the text.
  if (start >= end) return g_strdup("");
  return g_utf8_substring(all, start, end);
}

static gint tb_text_node_accessible_get_character_count(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(text_of(text), -1));
}

static gunichar tb_text_node_accessible_get_character_at_offset(AtkText* text, gint offset) {
  const gchar* all = text_of(text);
  // The offset just past the last character has no character either and gives 0.
  if (offset < 0 || offset >= g_utf8_strlen(all, -1)) return 0;
  // Characters take one to four bytes in UTF-8, so the offset has to be walked to a pointer;
  // indexing bytes could land inside a character.
  return g_utf8_get_char(g_utf8_offset_to_pointer(all, offset));
}

static gint tb_text_node_accessible_get_caret_offset(AtkText*) {
  // The texts cannot be edited and have no caret, so its place is fixed at the start.
  return 0;
}

// The texts are single short lines: anything above a character is the whole text.
static gchar* tb_text_node_accessible_get_string_at_offset(AtkText* text, gint offset,
                                                           AtkTextGranularity granularity, gint* start,
                                                           gint* end) {
  const gint length = tb_text_node_accessible_get_character_count(text);
  // In a text of 5 characters, offset 2 gives 2 to 3, while offset 9 is held to 5 and gives the
  // empty range 5 to 5. Other granularities ignore the offset.
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset < 0 ? 0 : (offset > length ? length : offset);
    *end = *start < length ? *start + 1 : *start;
  } else {
    *start = 0;
    *end = length;
  }
  return tb_text_node_accessible_get_text(text, *start, *end);
}

static void tb_text_node_accessible_text_init(AtkTextIface* iface) {
  iface->get_text = tb_text_node_accessible_get_text;
  iface->get_character_count = tb_text_node_accessible_get_character_count;
  iface->get_character_at_offset = tb_text_node_accessible_get_character_at_offset;
  iface->get_caret_offset = tb_text_node_accessible_get_caret_offset;
  iface->get_string_at_offset = tb_text_node_accessible_get_string_at_offset;
}

// Both functions are empty because the type adds neither state nor overrides, but the type macro
// refers to them by name.
static void tb_text_node_accessible_class_init(TbTextNodeAccessibleClass*) {}
static void tb_text_node_accessible_init(TbTextNodeAccessible*) {}

namespace {

// Sets a text node's name as its text, with the signals that tell the old text went and the new one came.
void set_text(TbNodeAccessible* node, const char* text) {
  // A copy, because setting the name frees the string it points to, and the removal signal still
  // has to carry the old text.
  const std::string old = text_of(node);
  // An unchanged text sends no signal, so a library that repeats a node as it was does not make a
  // screen reader speak again.
  if (old == text) return;
  // Set before the signals go out, so a listener that reads the text back gets the new one. The
  // text must not be null.
  atk_object_set_name(ATK_OBJECT(node), text);
  // Nodes without the text interface do not have the text signals; for them the changed name is
  // all there is to tell.
  if (!G_TYPE_CHECK_INSTANCE_TYPE(node, tb_text_node_accessible_get_type())) return;
  if (!old.empty())
    g_signal_emit_by_name(node, "text-remove", 0, static_cast<gint>(g_utf8_strlen(old.c_str(), -1)),
                          old.c_str());
  // Nothing was inserted when the new text is empty. Lengths in both signals count characters,
  // matching the offsets of the text methods.
  if (*text != '\0')
    g_signal_emit_by_name(node, "text-insert", 0, static_cast<gint>(g_utf8_strlen(text, -1)), text);
}

// The returned reference belongs to the caller, who puts it in the map. Apart from the id and the
// ATK role, the data keeps its defaults until the caller fills it in.
TbNodeAccessible* new_node(TbViewAccessible* view, const TbSemanticsNode& in) {
  GType type = has_text(in.role) ? tb_text_node_accessible_get_type() : tb_node_accessible_get_type();
  auto* node = static_cast<TbNodeAccessible*>(g_object_new(type, nullptr));
  node->view = view;
  node->data->id = in.id;
  atk_object_set_role(ATK_OBJECT(node), atk_role_of(in.role));
  return node;
}

// Signals a state when its bit differs between the two masks. With `inverted` the ATK state is the
// opposite of the bit: when DISABLED becomes set, SENSITIVE is reported as FALSE.
void notify_state(TbNodeAccessible* node, uint32_t before, uint32_t after, uint32_t bit, AtkStateType state,
                  bool inverted = false) {
  if ((before & bit) == (after & bit)) return;
  const bool on = (after & bit) != 0;
  atk_object_notify_state_change(ATK_OBJECT(node), state, inverted ? !on : on);
}

// Emits children-changed for what left and what joined `parent`'s children.
void notify_children(AtkObject* parent, TbViewAccessible* view, const std::vector<uint64_t>& before,
                     const std::vector<uint64_t>& after, const std::map<uint64_t, TbNodeAccessible*>& gone) {
  auto contains = [](const std::vector<uint64_t>& list, uint64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  // Removals carry the index in the old list and additions the one in the new list. From 1, 2, 3
  // to 1, 3, 4, node 2 is removed at 1 and node 4 is added at 2. A mere change of order sends
  // nothing.
  for (size_t i = 0; i < before.size(); ++i) {
    if (contains(after, before[i])) continue;
    TbNodeAccessible* child = find_node(view, before[i]);
    // A child that left the tree is no longer in the map but waits among the gone ones; a child
    // that moved to another parent is still in the map.
    if (child == nullptr) {
      auto left = gone.find(before[i]);
      child = left == gone.end() ? nullptr : left->second;
    }
    if (child) g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), child);
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (contains(before, after[i])) continue;
    if (TbNodeAccessible* child = find_node(view, after[i]))
      g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), child);
  }
}

void make_defunct(TbNodeAccessible* node) {
  // Set before the signal, so a listener that asks the node for its parent or states already gets
  // the answers of a defunct one.
  node->data->defunct = true;
  atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_DEFUNCT, TRUE);
  // Clients may hold the node for longer than the view's accessible lives, so it must not keep the
  // pointer.
  node->view = nullptr;
  // Gives up the tree's reference and comes last, because it may free the node.
  g_object_unref(node);
}

}  // namespace

// ---- The view ----

static void tb_view_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->initialize(object, data);
  // Set after the parent class has initialized the object, so that the role chosen here is the one
  // that stays.
  atk_object_set_role(object, ATK_ROLE_PANEL);
}

// GTK makes the view's accessible for its own focus tracking whether or not an assistive technology runs;
// only one that reads what lies inside the view costs the library its tree, from then on. The controls
// follow with the next frame and are announced as added children.
static void contents_read(TbViewAccessible* self) {
  // The widget is null once the view is destroyed. Repeated reads cost little, because the view
  // turns the semantics on once and ignores later requests.
  if (GtkWidget* view = gtk_accessible_get_widget(GTK_ACCESSIBLE(self)))
    tb_view_semantics_wanted(TB_VIEW(view));
}

static gint tb_view_accessible_get_n_children(AtkObject* object) {
  contents_read(TB_VIEW_ACCESSIBLE(object));
  // The extra one is the announcer, so the view has a child even before the library has sent a
  // tree.
  return static_cast<gint>(TB_VIEW_ACCESSIBLE(object)->roots->size()) + 1;
}

static AtkObject* tb_view_accessible_ref_child(AtkObject* object, gint index) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  contents_read(self);
  if (index < 0) return nullptr;
  // With 3 roots, indexes 0 to 2 are the roots, 3 is the announcer and 4 is out of range.
  if (static_cast<size_t>(index) == self->roots->size()) return ATK_OBJECT(g_object_ref(self->announcer));
  if (static_cast<size_t>(index) > self->roots->size()) return nullptr;
  TbNodeAccessible* child = find_node(self, (*self->roots)[index]);
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

static AtkStateSet* tb_view_accessible_ref_state_set(AtkObject* object) {
  // Asking for the view's states does not count as reading its contents, so this does not call
  // contents_read and the library is not made to send its tree.
  AtkStateSet* set = ATK_OBJECT_CLASS(tb_view_accessible_parent_class)->ref_state_set(object);
  // One focused object at a time: a focused control inside takes it from the view.
  for (const auto& [id, node] : *TB_VIEW_ACCESSIBLE(object)->nodes)
    if (node->data->states & TB_SEMANTICS_STATE_FOCUSED) atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
  return set;
}

static AtkObject* tb_view_accessible_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                                             AtkCoordType coord_type) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(component);
  // A client may hold this object after its widget is gone; there is then no place on screen to
  // compare the point with.
  if (gtk_accessible_get_widget(GTK_ACCESSIBLE(self)) == nullptr) return nullptr;
  contents_read(self);
  gint left = 0, top = 0, width = 0, height = 0;
  atk_component_get_extents(component, &left, &top, &width, &height, coord_type);
  // Taking off the view's own corner, in the same coordinates as the point, gives the logical
  // pixels in which the nodes are stored. Null means that no node lies there.
  TbNodeAccessible* found = deepest_at(self, *self->roots, x - left, y - top);
  return found ? ATK_OBJECT(g_object_ref(found)) : nullptr;
}

static void tb_view_accessible_component_init(AtkComponentIface* iface) {
  iface->ref_accessible_at_point = tb_view_accessible_ref_accessible_at_point;
}

static void tb_view_accessible_finalize(GObject* object) {
  TbViewAccessible* self = TB_VIEW_ACCESSIBLE(object);
  // Clears the back pointers and drops the tree's references while the map still exists.
  // make_defunct leaves the map alone, so the loop may run over it.
  for (const auto& [id, node] : *self->nodes) make_defunct(node);
  make_defunct(self->announcer);
  delete self->nodes;
  delete self->roots;
  G_OBJECT_CLASS(tb_view_accessible_parent_class)->finalize(object);
}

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
  self->roots = new std::vector<uint64_t>();
  // Made along with the view's accessible and kept out of the map, so updates from the library can
  // neither replace nor remove it.
  self->announcer = static_cast<TbNodeAccessible*>(g_object_new(tb_text_node_accessible_get_type(), nullptr));
  self->announcer->view = self;
  atk_object_set_role(ATK_OBJECT(self->announcer), ATK_ROLE_STATUSBAR);
}

// Applies a set of changes: nodes that are neither removed nor listed stay as they were. Changes
// to the structure are signalled after all lists and parent links are in place, because a listener
// may ask back at once.
void tb_view_accessible_update(TbViewAccessible* self, const TbSemanticsUpdate* update) {
  auto& nodes = *self->nodes;
  // Takes over the map's references, so the removed nodes stay alive until their parents have
  // announced the removal.
  std::map<uint64_t, TbNodeAccessible*> gone;
  for (size_t i = 0; i < update->removed_count; ++i) {
    auto found = nodes.find(update->removed[i]);
    // An id that is not in the tree is skipped, so removing the same node twice does no harm.
    if (found == nodes.end()) continue;
    gone.emplace(found->first, found->second);
    nodes.erase(found);
  }

  // A node whose children changed, with its former list; the new one is read from the node when
  // the signals are sent.
  struct Relisted {
    TbNodeAccessible* node;
    std::vector<uint64_t> before;
  };
  std::vector<Relisted> relisted;
  // Nodes that gained the focus, kept until the tree is complete.
  std::vector<TbNodeAccessible*> focused;
  for (size_t i = 0; i < update->node_count; ++i) {
    const TbSemanticsNode& in = update->nodes[i];
    std::vector<uint64_t> children(in.children, in.children + in.child_count);
    auto found = nodes.find(in.id);
    if (found == nodes.end()) {
      // A new node sends no changes of its own beyond focus; the children-changed signal of its
      // parent introduces it, so its name is set directly and not through set_text.
      TbNodeAccessible* node = new_node(self, in);
      NodeData& data = *node->data;
      data.role = in.role;
      data.states = in.states;
      data.action = in.action;
      data.x = in.x, data.y = in.y, data.width = in.width, data.height = in.height;
      data.children = std::move(children);
      atk_object_set_name(ATK_OBJECT(node), in.name);
      atk_object_set_description(ATK_OBJECT(node), in.description);
      nodes.emplace(in.id, node);
      if (in.states & TB_SEMANTICS_STATE_FOCUSED) focused.push_back(node);
      continue;
    }
    TbNodeAccessible* node = found->second;
    NodeData& data = *node->data;
    if (data.role != in.role) {
      data.role = in.role;
      atk_object_set_role(ATK_OBJECT(node), atk_role_of(in.role));
    }
    set_text(node, in.name);
    // This comparison accepts null on either side, as the description of a node may not have been
    // set.
    if (g_strcmp0(ATK_OBJECT(node)->description, in.description) != 0)
      atk_object_set_description(ATK_OBJECT(node), in.description);
    const uint32_t before = data.states;
    // Stored before the signals below, so a listener that reads the state set finds the new
    // states; the old mask is kept for the comparison.
    data.states = in.states;
    data.action = in.action;
    notify_state(node, before, in.states, TB_SEMANTICS_STATE_CHECKED, ATK_STATE_CHECKED);
    notify_state(node, before, in.states, TB_SEMANTICS_STATE_DISABLED, ATK_STATE_SENSITIVE, true);
    notify_state(node, before, in.states, TB_SEMANTICS_STATE_DISABLED, ATK_STATE_ENABLED, true);
    notify_state(node, before, in.states, TB_SEMANTICS_STATE_FOCUSABLE, ATK_STATE_FOCUSABLE);
    // Focus leaves before it arrives elsewhere.
    if ((before & TB_SEMANTICS_STATE_FOCUSED) && !(in.states & TB_SEMANTICS_STATE_FOCUSED))
      atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_FOCUSED, FALSE);
    if (!(before & TB_SEMANTICS_STATE_FOCUSED) && (in.states & TB_SEMANTICS_STATE_FOCUSED))
      focused.push_back(node);
    if (data.x != in.x || data.y != in.y || data.width != in.width || data.height != in.height) {
      // Stored first, because get_extents below computes the screen rectangle from these fields.
      data.x = in.x, data.y = in.y, data.width = in.width, data.height = in.height;
      AtkRectangle bounds;
      tb_node_accessible_get_extents(ATK_COMPONENT(node), &bounds.x, &bounds.y, &bounds.width, &bounds.height,
                                     ATK_XY_SCREEN);
      g_signal_emit_by_name(node, "bounds-changed", &bounds);
    }
    // The new list moves into the node while the old one is handed out for the comparison after
    // the loop. The signals wait because a new child may be listed later in the same update.
    if (data.children != children)
      relisted.push_back({node, std::exchange(data.children, std::move(children))});
  }

  // Parent links follow the children lists, which are complete now.
  for (size_t i = 0; i < update->node_count; ++i) {
    // The lookup cannot fail: the loop above found or inserted a node for each of these ids.
    TbNodeAccessible* node = nodes.at(update->nodes[i].id);
    for (uint64_t child : node->data->children)
      if (TbNodeAccessible* c = find_node(self, child)) c->data->parent = node->data->id;
  }
  std::vector<uint64_t> roots(update->roots, update->roots + update->root_count);
  // Runs after the children lists, so a node that moved up from below another one loses its old
  // parent id.
  for (uint64_t root : roots)
    if (TbNodeAccessible* r = find_node(self, root)) r->data->parent = 0;

  for (const Relisted& r : relisted)
    notify_children(ATK_OBJECT(r.node), self, r.before, r.node->data->children, gone);
  if (roots != *self->roots) {
    // The new roots are in place before the signals, so a listener that counts or fetches the
    // view's children sees the new tree.
    std::vector<uint64_t> before = std::exchange(*self->roots, std::move(roots));
    notify_children(ATK_OBJECT(self), self, before, *self->roots, gone);
  }
  // Comes after the removal signals, which pass the child along and need it alive.
  for (const auto& [id, node] : gone) make_defunct(node);
  // The focus is announced last, when clients have heard of a newly added node and can find its
  // parents. The map keeps these pointers valid.
  for (TbNodeAccessible* node : focused)
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_FOCUSED, TRUE);
}

void tb_view_accessible_announce(TbViewAccessible* self, const char* message) {
  // The same message again is still news: clear it first, so the text changes either way.
  set_text(self->announcer, "");
  // After the first call the old text is empty, so a second "Saved" in a row sends the removal of
  // "Saved" and then its insertion, where a single call would have found no change.
  set_text(self->announcer, message);
}
