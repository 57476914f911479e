// A walk of the element tree; Semantics elements become nodes, everything else only passes its children on.
#include "toolkit/semantics/semantics_tree.h"

#include <algorithm>
#include <functional>

#include "toolkit/painting/text.h"
#include "toolkit/widgets/focus_scope.h"
#include "toolkit/widgets/tap_target.h"

namespace tk {

namespace {

// Visits `element`'s subtree down to, not into, the nested nodes.
void visitOwnSubtree(Element& element, const std::function<void(Element&)>& visitor) {
  element.visitChildren([&](Element& child) {
    visitor(child);
    if (!dynamic_cast<SemanticsElement*>(&child)) visitOwnSubtree(child, visitor);
  });
}

std::string textsBelow(Element& element) {
  std::string texts;
  visitOwnSubtree(element, [&](Element& e) {
    auto* text = dynamic_cast<const Text*>(&e.widget());
    if (!text || text->text().empty()) return;
    if (!texts.empty()) texts += ' ';
    texts += text->text();
  });
  return texts;
}

// Siblings are read as they are seen, top to bottom and, along a line, left to right; the element order is
// the painting order, which puts a screen's body before its bar.
bool readBefore(const Rect& a, const Rect& b) {
  if (a.top + a.height <= b.top) return true;
  if (b.top + b.height <= a.top) return false;
  return a.left < b.left;
}

class TreeBuilder {
 public:
  explicit TreeBuilder(const Element* focused) : focused_(focused) {}

  // A node with its children in reading order, before the tree is flattened.
  struct Pending {
    SemanticsNode node;
    std::vector<Pending> children;
  };

  void walk(Element& element, std::vector<Pending>& siblings) {
    auto* node_element = dynamic_cast<SemanticsElement*>(&element);
    if (!node_element) {
      element.visitChildren([&](Element& child) { walk(child, siblings); });
      return;
    }
    Pending pending{describe(*node_element), {}};
    if (node_element->semantics().containsNodes())
      element.visitChildren([&](Element& child) { walk(child, pending.children); });
    // An insertion keeps the element order among nodes that overlap in both directions.
    auto at = std::find_if(siblings.begin(), siblings.end(), [&](const Pending& other) {
      return readBefore(pending.node.rect, other.node.rect);
    });
    siblings.insert(at, std::move(pending));
  }

  static void flatten(std::vector<Pending>& pending, std::vector<std::uint64_t>& ids, SemanticsTree& tree) {
    for (Pending& p : pending) {
      ids.push_back(p.node.id);
      const std::size_t index = tree.nodes.size();
      tree.nodes.push_back(std::move(p.node));
      std::vector<std::uint64_t> children;
      flatten(p.children, children, tree);
      tree.nodes[index].children = std::move(children);
    }
  }

 private:
  SemanticsNode describe(SemanticsElement& element) const {
    const SemanticsProperties& properties = element.semantics().properties();
    SemanticsNode node;
    node.id = element.semanticsId();
    node.role = properties.role;
    node.name = properties.name.empty() ? textsBelow(element) : properties.name;
    node.description = properties.description;
    const Offset origin = element.globalOffset();
    node.rect = Rect{origin.x, origin.y, element.size().width, element.size().height};
    if (Element* region = tapRegionOfNode(element)) {
      const TapTarget& tap = *tapTargetOf(*region);
      // A control whose region has nothing to run is shown, but cannot be used.
      if (tap.callbacks().on_tap)
        node.action = properties.action;
      else
        node.states |= TB_SEMANTICS_STATE_DISABLED;
      if (tap.focusable() != Focusable::no) node.states |= TB_SEMANTICS_STATE_FOCUSABLE;
      if (focused_ == region) node.states |= TB_SEMANTICS_STATE_FOCUSED;
    }
    if (properties.checked && properties.checked()) node.states |= TB_SEMANTICS_STATE_CHECKED;
    if (properties.modal) node.states |= TB_SEMANTICS_STATE_MODAL;
    node.announce = properties.announce;
    if (properties.announce != Announce::never) node.states |= TB_SEMANTICS_STATE_LIVE;
    return node;
  }

  const Element* focused_;
};

}  // namespace

SemanticsTree buildSemanticsTree(Element* root, const Element* focused) {
  TreeBuilder builder(focused);
  SemanticsTree tree;
  const std::vector<Element*> scopes = focusScopes(root);
  if (scopes.empty()) return tree;
  std::vector<std::vector<TreeBuilder::Pending>> routes(scopes.size());
  for (std::size_t i = 0; i < scopes.size(); ++i) builder.walk(*scopes[i], routes[i]);
  // A modal dialog leaves the screen it stands over in view, as a modal window leaves its parent window:
  // that screen stays listed, before the dialog. A screen that a page covers is not.
  auto only_modal = [](const std::vector<TreeBuilder::Pending>& route) {
    return !route.empty() && std::all_of(route.begin(), route.end(), [](const TreeBuilder::Pending& p) {
      return p.node.has(TB_SEMANTICS_STATE_MODAL);
    });
  };
  std::size_t lowest_listed = routes.size() - 1;
  while (lowest_listed > 0 && only_modal(routes[lowest_listed])) --lowest_listed;
  std::vector<std::uint64_t> top_roots;
  TreeBuilder::flatten(routes.back(), top_roots, tree);
  tree.shown = tree.nodes.size();
  for (std::size_t i = 0; i + 1 < routes.size(); ++i) {
    std::vector<std::uint64_t> route_roots;
    TreeBuilder::flatten(routes[i], route_roots, tree);
    if (i >= lowest_listed) tree.roots.insert(tree.roots.end(), route_roots.begin(), route_roots.end());
  }
  tree.roots.insert(tree.roots.end(), top_roots.begin(), top_roots.end());
  return tree;
}

SemanticsElement* findSemanticsElement(Element* root, std::uint64_t id) {
  SemanticsElement* found = nullptr;
  std::function<void(Element&)> search = [&](Element& element) {
    if (found) return;
    if (auto* node = dynamic_cast<SemanticsElement*>(&element); node && node->semanticsId() == id) {
      found = node;
      return;
    }
    element.visitChildren(search);
  };
  if (Element* scope = topFocusScope(root)) search(*scope);
  return found;
}

Element* tapRegionOfNode(SemanticsElement& node) {
  Element* region = nullptr;
  visitOwnSubtree(node, [&](Element& e) {
    if (!region && tapTargetOf(e)) region = &e;
  });
  return region;
}

}  // namespace tk
