/*
 * Finds a build-time picture by the hash of its source bytes and replays its recorded operations
 * on a cairo context. A CompiledPicture turns the drawing's paints into cairo patterns once, and
 * each draw() reuses them. Drawing fits the view box into the viewport, then walks two parallel
 * streams: the operation codes and the floats they consume. Fill and stroke operations pick their
 * pattern by its index in the paint table.
 */
#include "toolkit/painting/picture_drawing.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace tk {

std::span<const PictureDrawing> compiledPictures() {
  return {kCompiledPictures, kCompiledPictureCount};
}

const PictureDrawing* compiledPictureFor(std::string_view bytes) {
  g_autofree gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  // Compares hex text, so the table's digests must be in the lower case GLib produces. Changing a
  // single byte of the source means no match and a null result.
  for (const PictureDrawing& drawing : compiledPictures())
    if (std::strcmp(drawing.sha256, digest) == 0) return &drawing;
  return nullptr;
}

namespace {

cairo_pattern_t* makePattern(const PicturePaint& paint) {
  if (paint.kind == PicturePaint::kSolid)
    return cairo_pattern_create_rgba(paint.color[0], paint.color[1], paint.color[2], paint.color[3]);
  const float* g = paint.geometry;
  // A radial gradient grows from radius 0 to g[2] around one shared centre.
  cairo_pattern_t* pattern = paint.kind == PicturePaint::kLinear
                                 ? cairo_pattern_create_linear(g[0], g[1], g[2], g[3])
                                 : cairo_pattern_create_radial(g[0], g[1], 0, g[0], g[1], g[2]);
  for (uint32_t i = 0; i < paint.stop_count; ++i) {
    const PictureStop& stop = paint.stops[i];
    cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.red, stop.green, stop.blue, stop.alpha);
  }
  const float* m = paint.matrix;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  cairo_pattern_set_matrix(pattern, &matrix);
  // Past the first and last stop the end colours go on.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  return pattern;
}

}  // namespace

// Keeps a reference to the drawing, which must outlive this object. Patterns are stored in paint
// order, since the operations address them by index.
CompiledPicture::CompiledPicture(const PictureDrawing& drawing) : drawing_(drawing) {
  patterns_.reserve(drawing.paint_count);
  for (uint32_t i = 0; i < drawing.paint_count; ++i) patterns_.push_back(makePattern(drawing.paints[i]));
}

CompiledPicture::~CompiledPicture() {
  for (cairo_pattern_t* pattern : patterns_) cairo_pattern_destroy(pattern);
}

void CompiledPicture::draw(cairo_t* cr, Rect viewport) const {
  const float* box = drawing_.view_box;
  // An empty viewport draws nothing, and an empty view box would divide by zero below.
  if (viewport.width <= 0 || viewport.height <= 0 || box[2] <= 0 || box[3] <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, viewport.left, viewport.top, viewport.width, viewport.height);
  cairo_clip(cr);
  // The smaller ratio keeps the whole picture visible. A 20 by 20 view box in a 200 by 100
  // viewport gets scale 5, is 100 wide and starts 50 from the left edge.
  const double scale = std::min(viewport.width / box[2], viewport.height / box[3]);
  cairo_translate(cr, viewport.left + (viewport.width - box[2] * scale) / 2,
                  viewport.top + (viewport.height - box[3] * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -box[0], -box[1]);
  cairo_new_path(cr);

  // Each case must advance by exactly the number of floats its operation owns; one too few or too
  // many would misread all operations after it.
  const float* a = drawing_.args;
  for (uint32_t i = 0; i < drawing_.op_count; ++i) {
    switch (static_cast<PictureOp>(drawing_.ops[i])) {
      case PictureOp::kMoveTo:
        cairo_move_to(cr, a[0], a[1]);
        a += 2;
        break;
      case PictureOp::kLineTo:
        cairo_line_to(cr, a[0], a[1]);
        a += 2;
        break;
      case PictureOp::kCurveTo:
        cairo_curve_to(cr, a[0], a[1], a[2], a[3], a[4], a[5]);
        a += 6;
        break;
      case PictureOp::kClosePath:
        cairo_close_path(cr);
        break;
      case PictureOp::kFill:
        // Cairo fixes a pattern to the matrix in force when it becomes the source, so transforms
        // recorded earlier also move gradients. Keeping the path lets a stroke follow on the same
        // outline.
        cairo_set_source(cr, patterns_[static_cast<uint32_t>(a[0])]);
        cairo_fill_preserve(cr);
        a += 1;
        break;
      case PictureOp::kStroke:
        cairo_set_source(cr, patterns_[static_cast<uint32_t>(a[0])]);
        cairo_set_line_width(cr, a[1]);
        cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(a[2]));
        cairo_set_line_join(cr, static_cast<cairo_line_join_t>(a[3]));
        cairo_set_miter_limit(cr, a[4]);
        cairo_stroke_preserve(cr);
        a += 5;
        break;
      case PictureOp::kNewPath:
        cairo_new_path(cr);
        break;
      case PictureOp::kSave:
        cairo_save(cr);
        break;
      case PictureOp::kRestore:
        cairo_restore(cr);
        break;
      case PictureOp::kTransform: {
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, a[0], a[1], a[2], a[3], a[4], a[5]);
        cairo_transform(cr, &matrix);
        a += 6;
        break;
      }
      case PictureOp::kPushGroup:
        cairo_push_group(cr);
        break;
      case PictureOp::kPopGroup:
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, a[0]);
        a += 1;
        break;
    }
  }
  // Drops the viewport clip and the fitting transform, leaving the caller's matrix as it was.
  cairo_restore(cr);
}

}  // namespace tk
