// Numbers, lengths, colours and transforms as SVG attributes spell them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/picture_compiler/xml_tree.h"

namespace picture_compiler {

// An SVG number at `text`: digits with an optional fraction and exponent, no "inf", "nan" or hex.
std::optional<double> scanNumber(std::string_view& text);

void skipSeparators(std::string_view& text);

std::string_view trimmed(std::string_view text);

// A number, optionally in px; `percent` set when it may be a percentage (which is then given as a fraction).
double parseNumber(const Element& element, const std::string& key, const std::string& value,
                   bool percent_allowed = false, bool* was_percent = nullptr);

double numberAttribute(const Element& element, const std::string& key, double fallback);

struct Rgb {
  double red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb parseColor(const Element& element, const std::string& key, const std::string& value);

// cairo's matrix: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Matrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  // This matrix applied after `inner`.
  Matrix times(const Matrix& inner) const {
    return {xx * inner.xx + xy * inner.yx,      yx * inner.xx + yy * inner.yx,
            xx * inner.xy + xy * inner.yy,      yx * inner.xy + yy * inner.yy,
            xx * inner.x0 + xy * inner.y0 + x0, yx * inner.x0 + yy * inner.y0 + y0};
  }
  Matrix inverse() const {
    const double det = xx * yy - xy * yx;
    return {yy / det, -yx / det, -xy / det, xx / det, (xy * y0 - yy * x0) / det, (yx * x0 - xx * y0) / det};
  }
  bool operator==(const Matrix&) const = default;
  // Draws nothing: the plane collapses onto a line.
  bool singular() const { return xx * yy - xy * yx == 0; }
  bool identity() const { return xx == 1 && yx == 0 && xy == 0 && yy == 1 && x0 == 0 && y0 == 0; }
};

Matrix parseTransform(const Element& element, const std::string& value);

}  // namespace picture_compiler
