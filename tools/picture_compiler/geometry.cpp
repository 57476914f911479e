// Arcs become cubics here, and a path's box takes in its curves' extremes, as the gradients need.
#include "tools/picture_compiler/geometry.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

#include "tools/picture_compiler/values.h"

namespace picture_compiler {

namespace {

// Where a cubic's coordinate (one axis of p0..p3) has its extremes strictly inside the curve.
void addCubicExtremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  // The curve's derivative divided by 3, written as a*t^2 + b*t + c; its roots are the extremes.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  // The ends are left out because boundsOf() adds them itself.
  auto keep = [&](double t) {
    if (t > 0 && t < 1) ts.push_back(t);
  };
  // Without a square term the derivative is a line, and dividing by `a` would fail. Coordinates 0,
  // 1, 1, 0 give a = 0, b = -2, c = 1, so t = 0.5.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  // No real root means this coordinate only rises or only falls along the curve.
  if (discriminant < 0) return;
  keep((-b + std::sqrt(discriminant)) / (2 * a));
  keep((-b - std::sqrt(discriminant)) / (2 * a));
}

}  // namespace

// Finds the ellipse's centre from the two end points, then the start angle and the signed turn,
// and emits one cubic for each piece of at most a quarter turn.
void Path::arcTo(double rx, double ry, double rotation, bool large, bool sweep, Point to) {
  const Point from = current;
  // Equal end points draw nothing, so a full ellipse cannot be a single arc.
  if (from.x == to.x && from.y == to.y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // A flat ellipse becomes a line, which also keeps the divisions by the radii below from dividing
  // by zero.
  if (rx == 0 || ry == 0) return lineTo(to);
  const double phi = rotation * G_PI / 180, c = std::cos(phi), s = std::sin(phi);
  // The end points in the ellipse's own axes, halfway between them as the origin.
  const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
  const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  // Radii too small to reach grow until they just do.
  const double reach = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // From (0, 0) to (10, 0) with both radii 2, x1 is -5 and reach 25 / 4 = 6.25, so the radii grow
  // by 2.5 to 5, half the distance.
  if (reach > 1) {
    rx *= std::sqrt(reach);
    ry *= std::sqrt(reach);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii have grown the numerator is zero up to rounding; the max keeps a tiny negative
  // value out of the square root.
  double factor = std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses pass through both points, with centres on opposite sides of the chord; the two
  // flags together choose one.
  if (large == sweep) factor = -factor;
  const double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
  const double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2, cy = s * cx1 + c * cy1 + (from.y + to.y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // atan2 gives at most half a turn either way, so the turn is brought to the side `sweep` asks
  // for: -90 degrees with sweep set becomes 270.
  if (!sweep && delta > 0) delta -= 2 * G_PI;
  if (sweep && delta < 0) delta += 2 * G_PI;
  // 270 degrees gives three pieces. The small subtraction keeps a quarter turn that rounding made
  // slightly larger from being split in two.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (G_PI / 2) - 1e-9)));
  const double step = delta / pieces;
  // Length of the control arms on a unit circle, about 0.5523 for a quarter turn. It takes the
  // sign of `step`, so arcs in either direction work.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  // The point at angle t, moved along the tangent by ex and ey, then scaled, rotated and shifted
  // to the centre. Zeros give the point on the curve itself, k and -k the two control points.
  auto onEllipse = [&](double t, double ex, double ey) {
    const double px = rx * (std::cos(t) - ex * std::sin(t)), py = ry * (std::sin(t) + ey * std::cos(t));
    return Point{cx + c * px - s * py, cy + s * px + c * py};
  };
  for (int i = 0; i < pieces; ++i) {
    const double t0 = theta + i * step, t1 = t0 + step;
    // The last piece ends exactly on `to`, so rounding in the angles leaves no gap before the next
    // segment.
    const Point end = i + 1 == pieces ? to : onEllipse(t1, 0, 0);
    curveTo(onEllipse(t0, k, k), onEllipse(t1, -k, -k), end);
  }
}

// Four quarter arcs, each with end points that differ, as arcTo() requires to draw anything.
void Path::ellipse(double cx, double cy, double rx, double ry) {
  moveTo({cx + rx, cy});
  arcTo(rx, ry, 0, false, true, {cx, cy + ry});
  arcTo(rx, ry, 0, false, true, {cx - rx, cy});
  arcTo(rx, ry, 0, false, true, {cx, cy - ry});
  arcTo(rx, ry, 0, false, true, {cx + rx, cy});
  close();
}

// Consumes `text` from the front, one command with its numbers per turn of the loop. Bad input
// goes to element.fail(), and the code after those calls relies on it not returning.
Path parsePathData(const Element& element, const std::string& data) {
  Path path;
  std::string_view text = data;
  char command = 0;
  bool any = false;
  auto number = [&]() {
    skipSeparators(text);
    const auto value = scanNumber(text);
    if (!value) element.fail("d: expected a number after command " + std::string(1, command));
    return *value;
  };
  auto flag = [&]() {
    skipSeparators(text);
    if (text.empty() || (text.front() != '0' && text.front() != '1'))
      element.fail("d: expected an arc flag (0 or 1)");
    // A flag is exactly one character, so flags may be packed against what follows: "0150" reads
    // as 0, 1 and then the number 50.
    const bool set = text.front() == '1';
    text.remove_prefix(1);
    return set;
  };
  for (skipSeparators(text); !text.empty(); skipSeparators(text)) {
    // Without a new letter the last command repeats with fresh numbers, so "L 1 2 3 4" draws two
    // lines. A close takes no numbers and cannot repeat.
    if (g_ascii_isalpha(text.front())) {
      command = text.front();
      text.remove_prefix(1);
    } else if (command == 0 || command == 'Z' || command == 'z') {
      element.fail("d: expected a command at \"" + std::string(text.substr(0, 12)) + "\"");
    }
    if (!any && command != 'M' && command != 'm') element.fail("d: a path starts with a move");
    any = true;
    const bool relative = g_ascii_islower(command);
    // Fixed before the numbers are read, so every pair of a relative curve counts from the
    // command's start: at (10, 10), "c 1 0 2 0 3 0" ends at (13, 10).
    const Point base = relative ? path.current : Point{};
    switch (g_ascii_toupper(command)) {
      case 'M': {
        // Separate declarators are evaluated in order, so x is read before y; as plain function
        // arguments the order would not be guaranteed.
        const double x = number(), y = number();
        path.moveTo({base.x + x, base.y + y});
        // Pairs after a move are lines.
        command = relative ? 'l' : 'L';
        break;
      }
      case 'L': {
        const double x = number(), y = number();
        path.lineTo({base.x + x, base.y + y});
        break;
      }
      case 'H':
        path.lineTo({(relative ? base.x : 0) + number(), path.current.y});
        break;
      case 'V':
        path.lineTo({path.current.x, (relative ? base.y : 0) + number()});
        break;
      case 'C': {
        std::array<double, 6> p{};
        for (double& v : p) v = number();
        path.curveTo({base.x + p[0], base.y + p[1]}, {base.x + p[2], base.y + p[3]},
                     {base.x + p[4], base.y + p[5]});
        break;
      }
      case 'Q': {
        const Point from = path.current;
        // From (0, 0) with control (3, 3) and end (6, 0), the cubic's control points are (2, 2)
        // and (4, 2).
        const double qx = base.x + number(), qy = base.y + number();
        const double x = base.x + number(), y = base.y + number();
        // The same curve as a cubic: its control points two thirds of the way to the quadratic's.
        path.curveTo({from.x + 2.0 / 3 * (qx - from.x), from.y + 2.0 / 3 * (qy - from.y)},
                     {x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y)}, {x, y});
        break;
      }
      case 'A': {
        const double rx = number(), ry = number(), rotation = number();
        const bool large = flag(), sweep = flag();
        const double x = number(), y = number();
        path.arcTo(rx, ry, rotation, large, sweep, {base.x + x, base.y + y});
        break;
      }
      case 'Z':
        path.close();
        break;
      default:
        element.fail("d: path command " + std::string(1, command) + " is not supported");
    }
  }
  // Empty data, or separators alone, gives an empty path and no failure.
  return path;
}

Box boundsOf(const Path& path) {
  Box box;
  Point current;
  for (const Segment& s : path.segments) {
    if (s.op == PictureOp::kMoveTo || s.op == PictureOp::kLineTo) {
      box.add(s.p[0], s.p[1]);
      // A segment holds no start point, so the end of the one before is carried along for the
      // curves.
      current = {s.p[0], s.p[1]};
    } else if (s.op == PictureOp::kCurveTo) {
      std::vector<double> ts;
      addCubicExtremes(current.x, s.p[0], s.p[2], s.p[4], ts);
      addCubicExtremes(current.y, s.p[1], s.p[3], s.p[5], ts);
      // Each t is evaluated on both axes; the extra coordinate lies on the curve too, so it cannot
      // make the box too large. Heights 0, 1, 1, 0 peak at 0.75, where the control points would
      // have claimed 1.
      for (double t : ts) {
        const double u = 1 - t;
        auto at = [&](double p0, double p1, double p2, double p3) {
          return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        };
        box.add(at(current.x, s.p[0], s.p[2], s.p[4]), at(current.y, s.p[1], s.p[3], s.p[5]));
      }
      box.add(s.p[4], s.p[5]);
      current = {s.p[4], s.p[5]};
    }
  }
  return box;
}

}  // namespace picture_compiler
