// Stack layout: the stack is as big as its biggest child, or all the space when it expands.
#include "toolkit/layout/stack.h"

#include <algorithm>

namespace tk {

Size Stack::layout(RenderElement& self, const BoxConstraints& constraints) const {
  const BoxConstraints child_constraints =
      fit_ == StackFit::expand ? BoxConstraints::tight(constraints.biggest()) : constraints.loosen();
  Size size = fit_ == StackFit::expand ? constraints.biggest() : constraints.smallest();
  std::vector<Size> sizes;
  for (std::size_t i = 0; i < self.childCount(); ++i) {
    sizes.push_back(self.layoutChild(i, child_constraints));
    if (fit_ == StackFit::loose)
      size = {std::max(size.width, sizes.back().width), std::max(size.height, sizes.back().height)};
  }
  size = constraints.constrain(size);
  for (std::size_t i = 0; i < sizes.size(); ++i) self.placeChild(i, alignment_.place(sizes[i], size));
  return size;
}

}  // namespace tk
