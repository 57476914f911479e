// Runs are filled greedily in order; a child wider than the whole width gets a run of its own.
#include "toolkit/layout/wrap.h"

#include <algorithm>

namespace tk {

// Measures the children and groups them into runs in one pass, then places them in a second,
// because centring needs each run's final width and height and the wrap's own width.
Size Wrap::layout(RenderElement& self, const BoxConstraints& constraints) const {
  // Covers the children from first up to but not including end.
  struct Run {
    std::size_t first = 0, end = 0;
    double width = 0, height = 0;
  };
  std::vector<Size> sizes;
  std::vector<Run> runs;
  const BoxConstraints child_constraints{0, constraints.maxWidth, 0, kInfinity};
  for (std::size_t i = 0; i < self.childCount(); ++i) {
    const Size size = self.layoutChild(i, child_constraints);
    sizes.push_back(size);
    // A run that holds 60 of 100 cannot take a child of 50, so a new run starts. An empty run
    // accepts a child of whatever width.
    if (runs.empty() ||
        (runs.back().end > runs.back().first && runs.back().width + size.width > constraints.maxWidth))
      runs.push_back(Run{i, i, 0, 0});
    Run& run = runs.back();
    run.end = i + 1;
    run.width += size.width;
    run.height = std::max(run.height, size.height);
  }
  double widest = 0, height = 0;
  for (const Run& run : runs) {
    widest = std::max(widest, run.width);
    height += run.height;
  }
  const Size size = constraints.constrain({widest, height});
  double top = 0;
  for (const Run& run : runs) {
    // In a wrap 100 wide, a run of 60 starts at 20.
    double left = (size.width - run.width) / 2;
    for (std::size_t i = run.first; i < run.end; ++i) {
      self.placeChild(i, {left, top + (run.height - sizes[i].height) / 2});
      left += sizes[i].width;
    }
    top += run.height;
  }
  return size;
}

}  // namespace tk
