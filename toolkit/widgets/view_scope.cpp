// The scope is the root, so it is found by walking up: the tree is shallow and nothing is cached to go
// stale.
#include "toolkit/widgets/view_scope.h"

#include <cassert>

namespace tk {

const ViewScope* ViewScope::above(const Element& element) {
  if (auto* own = dynamic_cast<const ViewScope*>(&element.widget())) return own;
  return element.findAncestorWidget<ViewScope>();
}

View& ViewScope::viewOf(const Element& element) {
  const ViewScope* scope = above(element);
  assert(scope && "an element asked for its view outside any: attach trees through the binding");
  return *scope->view_;
}

ViewSettings ViewScope::settingsOf(const BuildContext& context) {
  const ViewScope* scope = above(context);
  return scope ? scope->settings_ : ViewSettings{};
}

}  // namespace tk
