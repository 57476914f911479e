// A node whose name is its text (labels, headings, messages): its text is also readable as AtkText, and a
// new name is told as the old text removed and the new one inserted.
#pragma once

#include "engine/gtk/tb_node_accessible.h"

typedef struct _TbTextNodeAccessible TbTextNodeAccessible;

GType tb_text_node_accessible_get_type(void);
#define TB_TYPE_TEXT_NODE_ACCESSIBLE (tb_text_node_accessible_get_type())

/* Whether nodes of `role` are text nodes. */
gboolean tb_text_node_accessible_has_role(TbSemanticsRole role);

/* A text node for `node`, as tb_node_accessible_new makes a node. (transfer full) */
TbNodeAccessible* tb_text_node_accessible_new(const TbSemanticsNode* node, TbNodeRequestFn request,
                                              gpointer owner);
