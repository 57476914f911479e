// The last scope in tree order is the route drawn on top.
#include "toolkit/widgets/focus_scope.h"

namespace tk {

namespace {
void collectScopes(Element& element, std::vector<Element*>& scopes) {
  if (dynamic_cast<const FocusScope*>(&element.widget())) scopes.push_back(&element);
  element.visitChildren([&](Element& child) { collectScopes(child, scopes); });
}
}  // namespace

Element* topFocusScope(Element* root) {
  std::vector<Element*> scopes;
  if (root) collectScopes(*root, scopes);
  return scopes.empty() ? root : scopes.back();
}

}  // namespace tk
