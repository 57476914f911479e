// Replays the pictures the build compiled (picture_format.h) with cairo: vector at any size and device scale.
#pragma once

#include <cairo.h>

#include <span>
#include <string_view>
#include <vector>

#include "toolkit/foundation/geometry.h"
#include "toolkit/painting/picture_format.h"

namespace tk {

std::span<const PictureDrawing> compiledPictures();

// The drawing compiled from exactly these bytes, or null.
const PictureDrawing* compiledPictureFor(std::string_view bytes);

// A drawing with its paints made into cairo patterns once.
class CompiledPicture {
 public:
  explicit CompiledPicture(const PictureDrawing& drawing);
  ~CompiledPicture();
  CompiledPicture(const CompiledPicture&) = delete;
  CompiledPicture& operator=(const CompiledPicture&) = delete;

  const PictureDrawing& drawing() const { return drawing_; }
  // Draws the picture fitted into `viewport` of `cr`'s user space, clipped to it.
  void draw(cairo_t* cr, Rect viewport) const;

 private:
  const PictureDrawing& drawing_;
  std::vector<cairo_pattern_t*> patterns_;
};

}  // namespace tk
