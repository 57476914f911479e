// Logical-pixel geometry: offsets, sizes, rectangles, insets, alignments and box constraints.
#pragma once

#include <algorithm>
#include <limits>

namespace tk {

// Value types for layout and hit testing, with y growing downwards. A parent passes a child
// BoxConstraints, gets back a Size, and turns an Alignment or insets into the Offset where the
// child sits. The methods return new values and change nothing in place. Constraint methods need
// min <= max in both directions, because std::clamp is undefined otherwise.
struct Offset {
  double x = 0;
  double y = 0;
  Offset operator+(Offset o) const { return {x + o.x, y + o.y}; }
  Offset operator-(Offset o) const { return {x - o.x, y - o.y}; }
  bool operator==(const Offset&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  // Half-open: the left and top edges count as inside, the right and bottom ones do not. A zero
  // size therefore contains no point.
  bool contains(Offset p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
  bool operator==(const Size&) const = default;
};

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  Offset center() const { return {left + width / 2, top + height / 2}; }
  bool contains(Offset p) const {
    return p.x >= left && p.y >= top && p.x < left + width && p.y < top + height;
  }
  bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  static EdgeInsets all(double v) { return {v, v, v, v}; }
  static EdgeInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  static EdgeInsets only(double left, double top, double right, double bottom) {
    return {left, top, right, bottom};
  }
  bool operator==(const EdgeInsets&) const = default;
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
};

// (-1, -1) is the top left, (0, 0) the centre, (1, 1) the bottom right.
struct Alignment {
  double x = 0;
  double y = 0;
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment topLeft() { return {-1, -1}; }
  // Splits the spare space by (x + 1) / 2: a child 20 wide in a parent 100 wide lands at 0, 40 or
  // 80 for x = -1, 0 or 1. A child larger than its parent gets a negative offset when centred, so
  // it stands out evenly on both sides.
  Offset place(Size child, Size parent) const {
    return {(parent.width - child.width) * (x + 1) / 2, (parent.height - child.height) * (y + 1) / 2};
  }
};

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct BoxConstraints {
  double minWidth = 0;
  double maxWidth = kInfinity;
  double minHeight = 0;
  double maxHeight = kInfinity;

  static BoxConstraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  static BoxConstraints loose(Size s) { return {0, s.width, 0, s.height}; }

  BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  // Each bound stops at zero, so a maxWidth of 10 less 16 of insets gives 0, not -6. An infinite
  // maximum stays infinite.
  BoxConstraints deflate(const EdgeInsets& e) const {
    const double w = e.horizontal(), h = e.vertical();
    return {std::max(0.0, minWidth - w), std::max(0.0, maxWidth - w), std::max(0.0, minHeight - h),
            std::max(0.0, maxHeight - h)};
  }
  // These constraints narrowed to `inner` wherever both allow it.
  BoxConstraints enforce(const BoxConstraints& inner) const {
    // Clamping both inner bounds into this range keeps them ordered: an inner 200..200 within
    // 50..100 becomes 100..100.
    return {std::clamp(inner.minWidth, minWidth, maxWidth), std::clamp(inner.maxWidth, minWidth, maxWidth),
            std::clamp(inner.minHeight, minHeight, maxHeight),
            std::clamp(inner.maxHeight, minHeight, maxHeight)};
  }
  Size constrain(Size s) const {
    return {std::clamp(s.width, minWidth, maxWidth), std::clamp(s.height, minHeight, maxHeight)};
  }
  // The result is infinite in a direction without a bound.
  Size biggest() const { return constrain({kInfinity, kInfinity}); }
  Size smallest() const { return constrain({0, 0}); }
  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }
};

}  // namespace tk
