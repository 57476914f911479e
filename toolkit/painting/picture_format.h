// A picture compiled at build time from its SVG file: the cairo operations that draw it, in the picture's own
// coordinates (its view box), and the SHA-256 of the file's bytes, so a replaced file is never drawn as the
// picture it replaced. The build's picture compiler writes these tables; the toolkit replays them.
#pragma once

#include <cstdint>

namespace tk {

// The operations, each followed in `args` by the numbers its comment lists.
enum class PictureOp : uint8_t {
  kMoveTo,     // x y
  kLineTo,     // x y
  kCurveTo,    // x1 y1 x2 y2 x y
  kClosePath,  //
  kFill,       // paint: fills the path and keeps it
  kStroke,     // paint width cap join miter-limit (cap and join as cairo numbers them): strokes and keeps it
  kNewPath,    //
  kSave,       //
  kRestore,    //
  kTransform,  // xx yx xy yy x0 y0, multiplied into the current matrix
  kPushGroup,  //
  kPopGroup,   // alpha: paints the group at that opacity
};

struct PictureStop {
  float offset;
  float red, green, blue, alpha;
};

struct PicturePaint {
  enum Kind : uint8_t { kSolid, kLinear, kRadial };
  Kind kind;
  // kSolid: red green blue alpha.
  float color[4];
  // kLinear: x1 y1 x2 y2; kRadial: cx cy r (the focus is the centre). In the gradient's own space.
  float geometry[4];
  // From the user space of the painting operation to the gradient's own space (cairo's pattern matrix:
  // xx yx xy yy x0 y0).
  float matrix[6];
  const PictureStop* stops;
  uint32_t stop_count;
};

struct PictureDrawing {
  // Where the source sits in the bundle ("assets/…"), for diagnostics and tests.
  const char* source;
  // Lower-case hex SHA-256 of the source file.
  const char* sha256;
  // x y width height: fitted into the viewport, centred, keeping its proportions.
  float view_box[4];
  const uint8_t* ops;
  uint32_t op_count;
  const float* args;
  uint32_t arg_count;
  const PicturePaint* paints;
  uint32_t paint_count;
};

// The pictures of the bundle, as the build compiled them; defined by the generated table.
extern const PictureDrawing kCompiledPictures[];
extern const uint32_t kCompiledPictureCount;

}  // namespace tk
