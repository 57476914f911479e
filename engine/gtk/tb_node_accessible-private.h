/* A node's instance, for the node types that derive from it. */
#pragma once

#include <vector>

#include "engine/gtk/tb_node_accessible.h"

struct _TbNodeAccessible {
  AtkObject parent_instance;
  uint64_t id;                               // the library's id of the node
  TbSemanticsRole role;                      // as last received
  uint32_t states;                           // TB_SEMANTICS_STATE_* bits, as last received
  TbSemanticsAction action;                  // as last received
  double x, y, width, height;                // logical pixels from the view's top left
  AtkObject* parent;                         // (nullable, unowned) the node above, or the view's accessible
  std::vector<TbNodeAccessible*>* children;  // (owned vector, unowned nodes) in reading order
  TbNodeRequestFn request;                   // where grab_focus and do_action go
  gpointer owner;                            // (unowned) passed back to request
  gboolean defunct;                          // left the tree
};

struct _TbNodeAccessibleClass {
  AtkObjectClass parent_class;
};

/* Sets up a new node of any node type as tb_node_accessible_new does. */
void tb_node_accessible_setup(TbNodeAccessible* self, const TbSemanticsNode* node, TbNodeRequestFn request,
                              gpointer owner);
