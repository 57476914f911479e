// The last scope in tree order is the route drawn on top.
#include "toolkit/widgets/focus_scope.h"

#include <cstdint>

namespace tk {

namespace {

// Bumped whenever a scope enters or leaves a tree. Scopes are routes, which only come and go (a route never
// moves among the others), so between two bumps the top scope of a tree stays the same.
std::uint64_t scopes_generation = 0;

// Counts its scope in and out of the tree.
class FocusScopeElement : public RenderElement {
 public:
  using RenderElement::RenderElement;
  void mount(Element* parent) override {
    ++scopes_generation;
    RenderElement::mount(parent);
  }
  void unmount() override {
    ++scopes_generation;
    RenderElement::unmount();
  }
};

void collectScopes(Element& element, std::vector<Element*>& scopes) {
  if (dynamic_cast<const FocusScope*>(&element.widget())) scopes.push_back(&element);
  element.visitChildren([&](Element& child) { collectScopes(child, scopes); });
}

}  // namespace

std::unique_ptr<Element> FocusScope::createElement(WidgetPtr self) const {
  return std::make_unique<FocusScopeElement>(std::move(self));
}

std::vector<Element*> focusScopes(Element* root) {
  std::vector<Element*> scopes;
  if (root) collectScopes(*root, scopes);
  if (scopes.empty() && root) scopes.push_back(root);
  return scopes;
}

Element* topFocusScope(Element* root) {
  // Asked after every build and by every key; walking the whole tree each time showed in each frame's cost.
  static Element* known_root = nullptr;
  static Element* known_top = nullptr;
  static std::uint64_t known_generation = 0;
  if (root && root == known_root && scopes_generation == known_generation) return known_top;
  std::vector<Element*> scopes;
  if (root) collectScopes(*root, scopes);
  known_root = root;
  known_top = scopes.empty() ? root : scopes.back();
  known_generation = scopes_generation;
  return known_top;
}

}  // namespace tk
