// The semantics tree of one frame: the nodes of the topmost route, read from the laid-out element tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/foundation/geometry.h"
#include "toolkit/semantics/semantics.h"

namespace tk {

struct SemanticsNode {
  std::uint64_t id = 0;
  SemanticsRole role = SemanticsRole::group;
  std::string name;
  std::string description;
  std::uint32_t states = 0;  // TB_SEMANTICS_STATE_* bits
  TbSemanticsAction action = TB_SEMANTICS_ACTION_NONE;
  Rect rect;  // in the view's logical pixels
  std::vector<std::uint64_t> children;
  bool operator==(const SemanticsNode&) const = default;
  bool has(std::uint32_t state) const { return (states & state) != 0; }
};

struct SemanticsTree {
  std::vector<SemanticsNode> nodes;  // parents before children, in reading order
  std::vector<std::uint64_t> roots;
};

// What the focus looks like to the tree: the focused tap target, and whether its ring shows.
struct SemanticsFocus {
  const Element* region = nullptr;
  bool visible = false;
};

// Only the topmost route is read: a modal dialog hides what lies beneath it, as a modal window would.
// The focused node is the one whose ring shows; while a dialog has no ring yet, the dialog itself.
SemanticsTree buildSemanticsTree(Element* root, SemanticsFocus focus);

// The semantics element with `id` in the topmost route, if any.
SemanticsElement* findSemanticsElement(Element* root, std::uint64_t id);

// The tap target that performs the node's action and takes its focus: the first one below it.
Element* tapRegionOfNode(SemanticsElement& node);

}  // namespace tk
