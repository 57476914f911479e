// One node of the library's semantics tree as an AtkObject: its role, name, states, action, box and links.
// The tree that holds it owns it and keeps its links; the node asks nothing of that tree but its requests.
#pragma once

#include <atk/atk.h>

#include <vector>

#include "tokbell_engine/tb_library.h"

typedef struct _TbNodeAccessible TbNodeAccessible;
typedef struct _TbNodeAccessibleClass TbNodeAccessibleClass;

GType tb_node_accessible_get_type(void);
#define TB_TYPE_NODE_ACCESSIBLE (tb_node_accessible_get_type())
#define TB_NODE_ACCESSIBLE(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), TB_TYPE_NODE_ACCESSIBLE, TbNodeAccessible))
#define TB_IS_NODE_ACCESSIBLE(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), TB_TYPE_NODE_ACCESSIBLE))

/* Asks the node's owner to run node `id`'s `action` or, for TB_SEMANTICS_ACTION_NONE, to move the focus to
 * it. Called inside an ATK call, so the owner answers later; returns whether the request was taken. */
typedef gboolean (*TbNodeRequestFn)(gpointer owner, uint64_t id, TbSemanticsAction action);

/* A node for `node` (role, name, description, states but the focus, action and box; not its children), whose
 * requests go to `request(owner, …)`. (transfer full) */
TbNodeAccessible* tb_node_accessible_new(const TbSemanticsNode* node, TbNodeRequestFn request,
                                         gpointer owner);

uint64_t tb_node_accessible_get_id(TbNodeAccessible* self);
uint32_t tb_node_accessible_get_states(TbNodeAccessible* self);

/* Takes what the library says of the node now, and emits the signals of what changed. The focus is left as it
 * was: the owner moves it across nodes in order (see tb_node_accessible_set_focused). */
void tb_node_accessible_update(TbNodeAccessible* self, const TbSemanticsNode* node);

/* Gives the node the focus or takes it away, and says so. */
void tb_node_accessible_set_focused(TbNodeAccessible* self, gboolean focused);

/* Hangs the node below `parent` (unowned: the owner outlives its nodes' links). */
void tb_node_accessible_set_parent(TbNodeAccessible* self, AtkObject* parent);

/* Replaces the node's children (unowned, in reading order) and emits children-changed for those that left
 * and those that joined. */
void tb_node_accessible_set_children(TbNodeAccessible* self, std::vector<TbNodeAccessible*> children);

/* Says that the node and those below it show again (TRUE) or no longer do, as the screen they are on comes
 * back or is covered; call once its link to the view is made or undone. */
void tb_node_accessible_notify_showing(TbNodeAccessible* self, gboolean showing);

/* The node is leaving with its children: each child that no other node lists now is said to leave it, once.
 * Call for every node that goes before any turns defunct, while their links still hold. */
void tb_node_accessible_release_children(TbNodeAccessible* self);

/* The node left the tree: it turns defunct (an assistive technology may still hold it) and drops its links.
 */
void tb_node_accessible_make_defunct(TbNodeAccessible* self);

/* Emits children-changed on `parent` for the nodes that left `before` and joined `after`. */
void tb_node_accessible_notify_children(AtkObject* parent, const std::vector<TbNodeAccessible*>& before,
                                        const std::vector<TbNodeAccessible*>& after);

/* The deepest node among `nodes` and their descendants whose box holds the point, given in the view's
 * logical pixels; NULL when none does. (transfer none) */
TbNodeAccessible* tb_node_accessible_deepest_at(const std::vector<TbNodeAccessible*>& nodes, gint x, gint y);
