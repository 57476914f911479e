// The semantics tree of one frame, read from the laid-out element tree: the topmost route shown, the routes
// beneath it kept.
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
  Announce announce = Announce::never;  // the host sees only whether it is live
  bool operator==(const SemanticsNode&) const = default;
  bool has(std::uint32_t state) const { return (states & state) != 0; }
};

struct SemanticsTree {
  // Parents before children, in reading order: first the `shown` nodes of the topmost route, then those of
  // the routes beneath it.
  std::vector<SemanticsNode> nodes;
  // What hangs below the view: the topmost route's nodes, after those of the route a modal dialog on top
  // stands over.
  std::vector<std::uint64_t> roots;
  std::size_t shown = 0;
};

// Every route is read, and the controls beneath the topmost one keep their nodes. A page hides the routes
// beneath it; a modal dialog leaves the route it stands over listed and drawn, as a modal window leaves its
// parent window, and only the dialog takes input. The focused node is the one of `focused`, the tap target
// that has the keyboard focus, whether or not its ring shows.
SemanticsTree buildSemanticsTree(Element* root, const Element* focused);

// The semantics element with `id` in the topmost route, if any.
SemanticsElement* findSemanticsElement(Element* root, std::uint64_t id);

// The tap target that performs the node's action and takes its focus: the first one below it.
Element* tapRegionOfNode(SemanticsElement& node);

}  // namespace tk
