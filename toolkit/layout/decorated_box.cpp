// Box painting with Cairo.
#include "toolkit/layout/decorated_box.h"

#include <algorithm>
#include <cmath>

namespace tk {

// Builds rounded paths and paints a decoration in the order fill, border, child, so the child
// covers both. Fully transparent parts are skipped.
void roundedRectPath(cairo_t* cr, Rect r, double radius) {
  // Caps the radius at half the shorter side, so opposite corners cannot overlap: 50 on a 100 by
  // 20 box becomes 10.
  radius = std::min({radius, r.width / 2, r.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, r.left, r.top, r.width, r.height);
    return;
  }
  const double right = r.left + r.width, bottom = r.top + r.height;
  // Without a new sub-path, the first arc would be joined by a line to the current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - radius, r.top + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.left + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.left + radius, r.top + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void DecoratedBox::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  const Size size = self.size();
  if (decoration_.color.alpha() > 0) {
    roundedRectPath(cr, {origin.x, origin.y, size.width, size.height}, decoration_.radius);
    decoration_.color.setSource(cr);
    cairo_fill(cr);
  }
  if (decoration_.border_width > 0 && decoration_.border_color.alpha() > 0) {
    const double half = decoration_.border_width / 2;
    // The stroke is centred on its path, so half the width is taken off each side: a border of 4
    // with radius 10 runs at inset 2 with radius 8, and its outer edge meets the box.
    roundedRectPath(cr, {origin.x + half, origin.y + half, size.width - 2 * half, size.height - 2 * half},
                    std::max(0.0, decoration_.radius - half));
    decoration_.border_color.setSource(cr);
    cairo_set_line_width(cr, decoration_.border_width);
    cairo_stroke(cr);
  }
  self.paintChildren(cr, origin);
}

}  // namespace tk
