// The raster lives in a surface similar to the one painted on: on an X window it is a pixmap of the server,
// so showing it again sends one copy request instead of the child's shapes.
#include "toolkit/painting/raster_boundary.h"

#include <cmath>

namespace tk {

namespace {

// Phases closer than this are the same place; sums of offsets differ in the last bits.
constexpr double kSamePhase = 1e-6;

bool samePhase(Offset a, Offset b) {
  return std::abs(a.x - b.x) < kSamePhase && std::abs(a.y - b.y) < kSamePhase;
}

Offset fraction(Offset p) {
  return {p.x - std::floor(p.x), p.y - std::floor(p.y)};
}

}  // namespace

std::unique_ptr<Element> RasterBoundary::createElement(WidgetPtr self) const {
  return std::make_unique<RasterBoundaryElement>(std::move(self));
}

RasterBoundaryElement::~RasterBoundaryElement() {
  drop();
}

void RasterBoundaryElement::drop() {
  if (raster_.surface) cairo_surface_destroy(raster_.surface);
  if (raster_.target_device) cairo_device_destroy(raster_.target_device);
  raster_ = {};
}

void RasterBoundaryElement::collectDamage(Offset origin, std::vector<Rect>& damage) {
  // The child's damage in the boundary's own coordinates: a move of the whole leaves the raster as it is.
  inside_.clear();
  for (std::size_t i = 0; i < childCount(); ++i) child(i).collectDamage(child(i).offset(), inside_);
  if (!inside_.empty()) stale_ = true;
  damageOwnPainting(origin, stale_, damage);
}

void RasterBoundaryElement::paint(cairo_t* cr, Offset origin) {
  double clip_left, clip_top, clip_right, clip_bottom;
  cairo_clip_extents(cr, &clip_left, &clip_top, &clip_right, &clip_bottom);
  const Size box = size();
  if (origin.x - kPaintOverflow >= clip_right || origin.y - kPaintOverflow >= clip_bottom ||
      origin.x + box.width + kPaintOverflow <= clip_left ||
      origin.y + box.height + kPaintOverflow <= clip_top)
    return;

  cairo_surface_t* target = cairo_get_group_target(cr);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  double device_x, device_y, offset_x, offset_y;
  cairo_surface_get_device_scale(target, &device_x, &device_y);
  cairo_surface_get_device_offset(target, &offset_x, &offset_y);
  const double scale = matrix.xx * device_x;
  // A raster is only a copy where the drawing is not turned, skewed or stretched, and where the surface's
  // own scale is whole, as a similar surface takes it over.
  if (matrix.xy != 0 || matrix.yx != 0 || matrix.yy * device_y != scale || scale <= 0 ||
      device_x != device_y || device_x != std::floor(device_x)) {
    paintChildren(cr, origin);
    return;
  }
  auto toDevice = [&](Offset p) {
    return Offset{(matrix.xx * p.x + matrix.x0) * device_x + offset_x,
                  (matrix.yy * p.y + matrix.y0) * device_y + offset_y};
  };
  // Where the child rests (its layout place; the root is painted at the painter's origin) and how far
  // painting moves it from there, in device pixels. Only the resting place's phase matters for the raster:
  // it is always shown within half a pixel of `at`.
  const Offset resting = toDevice(globalOffset());
  const Offset at = toDevice(origin);
  const Offset moved{std::round(at.x - resting.x), std::round(at.y - resting.y)};
  const Offset phase = fraction(resting);
  const double pad = kPaintOverflow * scale;
  const Offset corner{std::floor(resting.x - pad), std::floor(resting.y - pad)};

  if (!raster_.surface || stale_ || raster_.scale != scale || !samePhase(raster_.phase, phase) ||
      raster_.size != box || raster_.target_type != cairo_surface_get_type(target) ||
      raster_.target_device != cairo_surface_get_device(target)) {
    drop();
    const int width = static_cast<int>(std::ceil(resting.x + box.width * scale + pad) - corner.x);
    const int height = static_cast<int>(std::ceil(resting.y + box.height * scale + pad) - corner.y);
    // The similar surface takes over the target's whole device scale, so it is asked for in its units.
    raster_.surface = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA,
                                                   static_cast<int>(std::ceil(width / device_x)),
                                                   static_cast<int>(std::ceil(height / device_y)));
    raster_.scale = scale;
    raster_.phase = phase;
    raster_.size = box;
    raster_.target_type = cairo_surface_get_type(target);
    raster_.target_device = cairo_device_reference(cairo_surface_get_device(target));
    cairo_t* raster_cr = cairo_create(raster_.surface);
    cairo_scale(raster_cr, 1 / device_x, 1 / device_y);
    cairo_translate(raster_cr, resting.x - corner.x, resting.y - corner.y);
    cairo_scale(raster_cr, scale, scale);
    paintChildren(raster_cr, {0, 0});
    cairo_destroy(raster_cr);
    stale_ = false;
    ++rasterized_;
  }

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, raster_.surface, (corner.x + moved.x - offset_x) / device_x,
                           (corner.y + moved.y - offset_y) / device_y);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace tk
