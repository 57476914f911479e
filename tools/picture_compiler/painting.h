// What a picture paints: the document's shapes, styles and gradients compiled into one drawing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/picture_compiler/geometry.h"
#include "tools/picture_compiler/values.h"
#include "tools/picture_compiler/xml_tree.h"

namespace picture_compiler {

struct OutputPaint {
  tk::PicturePaint::Kind kind = tk::PicturePaint::kSolid;
  std::array<double, 4> color{};
  std::array<double, 4> geometry{};
  Matrix matrix;
  std::vector<std::array<double, 5>> stops;
  bool operator==(const OutputPaint&) const = default;
};

struct Drawing {
  std::string source;
  std::string sha256;
  std::array<double, 4> view_box{};
  std::vector<PictureOp> ops;
  std::vector<double> args;
  std::vector<OutputPaint> paints;
};

// The drawing of the document whose root is `root`; what it cannot draw exactly throws CompileError.
Drawing compileDrawing(const Element& root);

}  // namespace picture_compiler
