// Paths as cairo takes them (moves, lines, cubics, closes), built from SVG's shapes and path data.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/painting/picture_format.h"
#include "tools/picture_compiler/xml_tree.h"

namespace picture_compiler {

using tk::PictureOp;

struct Point {
  double x = 0, y = 0;
};

struct Segment {
  PictureOp op;
  std::array<double, 6> p{};
};

struct Path {
  std::vector<Segment> segments;
  Point current, start;

  void moveTo(Point to) {
    segments.push_back({PictureOp::kMoveTo, {to.x, to.y}});
    current = start = to;
  }
  void lineTo(Point to) {
    segments.push_back({PictureOp::kLineTo, {to.x, to.y}});
    current = to;
  }
  void curveTo(Point a, Point b, Point to) {
    segments.push_back({PictureOp::kCurveTo, {a.x, a.y, b.x, b.y, to.x, to.y}});
    current = to;
  }
  void close() {
    segments.push_back({PictureOp::kClosePath, {}});
    current = start;
  }

  // An elliptical arc from the current point as SVG gives it, in cubic curves of at most a quarter turn each.
  void arcTo(double rx, double ry, double rotation, bool large, bool sweep, Point to);

  // The ellipse around (cx, cy), as four quarter turns from its rightmost point.
  void ellipse(double cx, double cy, double rx, double ry);
};

Path parsePathData(const Element& element, const std::string& data);

struct Box {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  void add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// The tight box around the path's geometry, no stroke.
Box boundsOf(const Path& path);

}  // namespace picture_compiler
