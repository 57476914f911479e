// The one step that changes a state.
#include "toolkit/widgets/state.h"

#include <cassert>

#include "toolkit/widgets/stateful_widget.h"

namespace tk {

BuildContext& State::context() const {
  assert(element_ && "context() of a State that is not mounted");
  return *element_;
}

void State::setState(const std::function<void()>& change) {
  assert(element_ && "setState() on a State that is not mounted (dispose() ran, or setUp() has not)");
  change();
  element_->markNeedsBuild();
}

}  // namespace tk
