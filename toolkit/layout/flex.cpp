// Flex layout without flexible children: each child takes its own size along the main axis.
#include "toolkit/layout/flex.h"

#include <algorithm>

namespace tk {

// Works in two passes: the first lays out the children, summing their main sizes and keeping the
// largest cross size, and the second places them. Placement has to wait, because the box's extent
// and the free space are known only after the last child is measured. The main and cross lambdas
// let the same arithmetic serve rows and columns.
Size Flex::layout(RenderElement& self, const BoxConstraints& constraints) const {
  const bool row = axis_ == Axis::horizontal;
  auto main = [row](Size s) { return row ? s.width : s.height; };
  auto cross = [row](Size s) { return row ? s.height : s.width; };
  const double max_cross = row ? constraints.maxHeight : constraints.maxWidth;
  const double max_main = row ? constraints.maxWidth : constraints.maxHeight;

  BoxConstraints child_constraints;
  // Stretching needs a finite cross limit; without one the children would get an infinite minimum,
  // so they keep their own cross size instead.
  const bool stretch = options_.cross_axis_alignment == CrossAxisAlignment::stretch && max_cross < kInfinity;
  if (row)
    child_constraints = {0, kInfinity, stretch ? max_cross : 0, max_cross};
  else
    child_constraints = {stretch ? max_cross : 0, max_cross, 0, kInfinity};

  double used_main = 0, used_cross = 0;
  std::vector<Size> sizes;
  for (std::size_t i = 0; i < self.childCount(); ++i) {
    sizes.push_back(self.layoutChild(i, child_constraints));
    used_main += main(sizes.back());
    used_cross = std::max(used_cross, cross(sizes.back()));
  }
  const double min_main = row ? constraints.minWidth : constraints.minHeight;
  // Filling the main axis also needs a finite limit; otherwise the box wraps its children, but not
  // below the minimum.
  const double extent = options_.main_axis_size == MainAxisSize::max && max_main < kInfinity
                            ? max_main
                            : std::max(used_main, min_main);
  const double cross_extent =
      std::clamp(used_cross, row ? constraints.minHeight : constraints.minWidth, max_cross);

  // Children longer than the extent leave zero, not a negative gap, so they run past the end
  // without overlapping.
  const double free = std::max(0.0, extent - used_main);
  const std::size_t n = self.childCount();
  const auto count = static_cast<double>(n);
  double lead = 0, gap = 0;
  switch (options_.main_axis_alignment) {
    case MainAxisAlignment::start:
      break;
    case MainAxisAlignment::end:
      lead = free;
      break;
    case MainAxisAlignment::center:
      lead = free / 2;
      break;
    case MainAxisAlignment::spaceBetween:
      // With 60 free and three children each gap is 30; a single child stays at the start, which
      // also avoids dividing by zero.
      gap = n > 1 ? free / (count - 1) : 0;
      break;
    case MainAxisAlignment::spaceAround:
      // With 60 free and three children the gap is 20 and the lead 10.
      gap = n ? free / count : 0;
      lead = gap / 2;
      break;
    case MainAxisAlignment::spaceEvenly:
      // The two ends count as gaps too: 60 free and three children give 15 everywhere.
      gap = free / (count + 1);
      lead = gap;
      break;
  }
  double at = lead;
  for (std::size_t i = 0; i < n; ++i) {
    double cross_at = 0;
    switch (options_.cross_axis_alignment) {
      case CrossAxisAlignment::start:
      case CrossAxisAlignment::stretch:
        break;
      case CrossAxisAlignment::center:
        cross_at = (cross_extent - cross(sizes[i])) / 2;
        break;
      case CrossAxisAlignment::end:
        cross_at = cross_extent - cross(sizes[i]);
        break;
    }
    self.placeChild(i, row ? Offset{at, cross_at} : Offset{cross_at, at});
    at += main(sizes[i]) + gap;
  }
  return row ? Size{extent, cross_extent} : Size{cross_extent, extent};
}

}  // namespace tk
