// Compiles the bundle's SVG pictures into C++ tables of cairo operations (toolkit/painting/picture_format.h),
// so the program draws them without an SVG library. It knows the part of SVG the pictures use and refuses
// everything else by file, line and element: a picture it cannot draw exactly must not build.
//
//   picture_compiler OUTPUT.cpp SOURCE_ROOT ASSET...
//
// Each ASSET is a bundle path ("assets/svg/woodblock.svg"), read from SOURCE_ROOT/ASSET.
#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/painting/picture_format.h"

namespace {

using tk::PictureOp;

struct CompileError {
  int line;
  std::string message;
};

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  int line = 0;
  bool has_text = false;

  const std::string* attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? nullptr : &found->second;
  }
  [[noreturn]] void fail(const std::string& message) const {
    throw CompileError{line, "<" + name + "> " + message};
  }
};

// ---- XML into a tree ----

struct TreeBuilder {
  std::unique_ptr<Element> root;
  std::vector<Element*> open;
};

void startElement(GMarkupParseContext* context, const char* name, const char** keys, const char** values,
                  gpointer data, GError**) {
  auto* builder = static_cast<TreeBuilder*>(data);
  auto element = std::make_unique<Element>();
  element->name = name;
  g_markup_parse_context_get_position(context, &element->line, nullptr);
  for (int i = 0; keys[i]; ++i) element->attributes[keys[i]] = values[i];
  Element* raw = element.get();
  if (builder->open.empty())
    builder->root = std::move(element);
  else
    builder->open.back()->children.push_back(std::move(element));
  builder->open.push_back(raw);
}

void endElement(GMarkupParseContext*, const char*, gpointer data, GError**) {
  static_cast<TreeBuilder*>(data)->open.pop_back();
}

// Text is kept as a mark on its element: no element drawn here holds any, and the refusal names the element.
void text(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  auto* builder = static_cast<TreeBuilder*>(data);
  for (gsize i = 0; i < length; ++i)
    if (!g_ascii_isspace(text[i]) && !builder->open.empty()) builder->open.back()->has_text = true;
}

// Comments and the XML declaration say nothing about the drawing; a document type could declare entities.
void passthrough(GMarkupParseContext*, const char* text, gsize length, gpointer, GError** error) {
  const std::string_view part(text, length);
  if (part.starts_with("<!--") || part.starts_with("<?xml ")) return;
  g_set_error(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "%.*s is not supported",
              static_cast<int>(std::min<gsize>(length, 40)), text);
}

std::unique_ptr<Element> parseDocument(const std::string& bytes) {
  static const GMarkupParser parser{startElement, endElement, text, passthrough, nullptr};
  TreeBuilder builder;
  GMarkupParseContext* context =
      g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &builder, nullptr);
  GError* error = nullptr;
  const bool parsed =
      g_markup_parse_context_parse(context, bytes.data(), static_cast<gssize>(bytes.size()), &error) &&
      g_markup_parse_context_end_parse(context, &error);
  int line = 0;
  g_markup_parse_context_get_position(context, &line, nullptr);
  g_markup_parse_context_free(context);
  if (!parsed) {
    CompileError failure{line, error->message};
    g_error_free(error);
    throw failure;
  }
  return std::move(builder.root);
}

// ---- numbers, lengths, colours, transforms ----

// An SVG number at `text`: digits with an optional fraction and exponent, no "inf", "nan" or hex.
std::optional<double> scanNumber(std::string_view& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && g_ascii_isdigit(text[j])) {
      while (j < text.size() && g_ascii_isdigit(text[j])) ++j;
      i = j;
    }
  }
  const std::string number(text.substr(0, i));
  text.remove_prefix(i);
  return g_ascii_strtod(number.c_str(), nullptr);
}

void skipSeparators(std::string_view& text) {
  while (!text.empty() && (g_ascii_isspace(text.front()) || text.front() == ',')) text.remove_prefix(1);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

// A number, optionally in px; `percent` set when it may be a percentage (which is then given as a fraction).
double parseNumber(const Element& element, const std::string& key, const std::string& value,
                   bool percent_allowed = false, bool* was_percent = nullptr) {
  std::string_view text = trimmed(value);
  const auto number = scanNumber(text);
  if (number && text.empty()) return *number;
  if (number && text == "px") return *number;
  if (number && percent_allowed && text == "%") {
    if (was_percent) *was_percent = true;
    return *number / 100;
  }
  element.fail(key + "=\"" + value + "\" is not a number it understands");
}

double numberAttribute(const Element& element, const std::string& key, double fallback) {
  const std::string* value = element.attribute(key);
  return value ? parseNumber(element, key, *value) : fallback;
}

struct Rgb {
  double red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb parseColor(const Element& element, const std::string& key, const std::string& value) {
  const std::string_view text = trimmed(value);
  auto digit = [&](char c) {
    if (!g_ascii_isxdigit(c)) element.fail(key + "=\"" + value + "\" is not a colour it understands");
    return g_ascii_xdigit_value(c);
  };
  if (text.size() == 4 && text[0] == '#')
    return {digit(text[1]) * 17 / 255.0, digit(text[2]) * 17 / 255.0, digit(text[3]) * 17 / 255.0};
  if (text.size() == 7 && text[0] == '#')
    return {(digit(text[1]) * 16 + digit(text[2])) / 255.0, (digit(text[3]) * 16 + digit(text[4])) / 255.0,
            (digit(text[5]) * 16 + digit(text[6])) / 255.0};
  element.fail(key + "=\"" + value + "\" is not a colour it understands (#rgb or #rrggbb)");
}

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

Matrix parseTransform(const Element& element, const std::string& value) {
  std::string_view text = value;
  Matrix result;
  auto bad = [&](const std::string& why) -> void { element.fail("transform=\"" + value + "\": " + why); };
  skipSeparators(text);
  while (!text.empty()) {
    size_t name_end = 0;
    while (name_end < text.size() && g_ascii_isalpha(text[name_end])) ++name_end;
    const std::string name(text.substr(0, name_end));
    text.remove_prefix(name_end);
    while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() != '(') bad("expected ( after \"" + name + "\"");
    text.remove_prefix(1);
    std::vector<double> args;
    for (skipSeparators(text); !text.empty() && text.front() != ')'; skipSeparators(text)) {
      const auto number = scanNumber(text);
      if (!number) bad("expected a number");
      args.push_back(*number);
    }
    if (text.empty()) bad("expected )");
    text.remove_prefix(1);
    const size_t n = args.size();
    Matrix step;
    if (name == "matrix" && n == 6) {
      step = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      step.x0 = args[0];
      step.y0 = n == 2 ? args[1] : 0;
    } else if (name == "scale" && (n == 1 || n == 2)) {
      step.xx = args[0];
      step.yy = n == 2 ? args[1] : args[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double angle = args[0] * G_PI / 180;
      const Matrix turn{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
      if (n == 1) {
        step = turn;
      } else {
        step = Matrix{1, 0, 0, 1, args[1], args[2]}.times(turn).times(Matrix{1, 0, 0, 1, -args[1], -args[2]});
      }
    } else if (name == "skewX" && n == 1) {
      step.xy = std::tan(args[0] * G_PI / 180);
    } else if (name == "skewY" && n == 1) {
      step.yx = std::tan(args[0] * G_PI / 180);
    } else {
      bad(name + " with " + std::to_string(n) + " numbers is not a transform it understands");
    }
    result = result.times(step);
    skipSeparators(text);
  }
  return result;
}

// ---- geometry ----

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
  void arcTo(double rx, double ry, double rotation, bool large, bool sweep, Point to) {
    const Point from = current;
    if (from.x == to.x && from.y == to.y) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) return lineTo(to);
    const double phi = rotation * G_PI / 180, c = std::cos(phi), s = std::sin(phi);
    // The end points in the ellipse's own axes, halfway between them as the origin.
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Radii too small to reach grow until they just do.
    const double reach = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (reach > 1) {
      rx *= std::sqrt(reach);
      ry *= std::sqrt(reach);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    if (large == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
    const double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2, cy = s * cx1 + c * cy1 + (from.y + to.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0) delta -= 2 * G_PI;
    if (sweep && delta < 0) delta += 2 * G_PI;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (G_PI / 2) - 1e-9)));
    const double step = delta / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto onEllipse = [&](double t, double ex, double ey) {
      const double px = rx * (std::cos(t) - ex * std::sin(t)), py = ry * (std::sin(t) + ey * std::cos(t));
      return Point{cx + c * px - s * py, cy + s * px + c * py};
    };
    for (int i = 0; i < pieces; ++i) {
      const double t0 = theta + i * step, t1 = t0 + step;
      const Point end = i + 1 == pieces ? to : onEllipse(t1, 0, 0);
      curveTo(onEllipse(t0, k, k), onEllipse(t1, -k, -k), end);
    }
  }

  // The ellipse around (cx, cy), as four quarter turns from its rightmost point.
  void ellipse(double cx, double cy, double rx, double ry) {
    moveTo({cx + rx, cy});
    arcTo(rx, ry, 0, false, true, {cx, cy + ry});
    arcTo(rx, ry, 0, false, true, {cx - rx, cy});
    arcTo(rx, ry, 0, false, true, {cx, cy - ry});
    arcTo(rx, ry, 0, false, true, {cx + rx, cy});
    close();
  }
};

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
    const bool set = text.front() == '1';
    text.remove_prefix(1);
    return set;
  };
  for (skipSeparators(text); !text.empty(); skipSeparators(text)) {
    if (g_ascii_isalpha(text.front())) {
      command = text.front();
      text.remove_prefix(1);
    } else if (command == 0 || command == 'Z' || command == 'z') {
      element.fail("d: expected a command at \"" + std::string(text.substr(0, 12)) + "\"");
    }
    if (!any && command != 'M' && command != 'm') element.fail("d: a path starts with a move");
    any = true;
    const bool relative = g_ascii_islower(command);
    const Point base = relative ? path.current : Point{};
    switch (g_ascii_toupper(command)) {
      case 'M': {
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
  return path;
}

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

// Where a cubic's coordinate (one axis of p0..p3) has its extremes strictly inside the curve.
void addCubicExtremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) ts.push_back(t);
  };
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return;
  keep((-b + std::sqrt(discriminant)) / (2 * a));
  keep((-b - std::sqrt(discriminant)) / (2 * a));
}

// The tight box around the path's geometry, no stroke.
Box boundsOf(const Path& path) {
  Box box;
  Point current;
  for (const Segment& s : path.segments) {
    if (s.op == PictureOp::kMoveTo || s.op == PictureOp::kLineTo) {
      box.add(s.p[0], s.p[1]);
      current = {s.p[0], s.p[1]};
    } else if (s.op == PictureOp::kCurveTo) {
      std::vector<double> ts;
      addCubicExtremes(current.x, s.p[0], s.p[2], s.p[4], ts);
      addCubicExtremes(current.y, s.p[1], s.p[3], s.p[5], ts);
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

// ---- painting ----

struct Paint {
  enum Kind { kNone, kColor, kUrl } kind = kNone;
  Rgb color;
  std::string id;
};

Paint parsePaint(const Element& element, const std::string& key, const std::string& value) {
  const std::string_view text = trimmed(value);
  if (text == "none") return {};
  if (text.starts_with("url(#") && text.ends_with(")"))
    return {Paint::kUrl, {}, std::string(text.substr(5, text.size() - 6))};
  return {Paint::kColor, parseColor(element, key, value), {}};
}

// What an element inherits from its parents.
struct Style {
  Paint fill{Paint::kColor, {}, {}};
  Paint stroke;
  double stroke_width = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double miter_limit = 4;
};

template <class Value>
Value keyword(const Element& element, const std::string& key, const std::string& value,
              std::initializer_list<std::pair<const char*, Value>> choices) {
  for (const auto& [name, result] : choices)
    if (trimmed(value) == name) return result;
  element.fail(key + "=\"" + value + "\" is not a value it understands");
}

Style styleOf(const Element& element, Style style) {
  if (auto* v = element.attribute("fill")) style.fill = parsePaint(element, "fill", *v);
  if (auto* v = element.attribute("stroke")) style.stroke = parsePaint(element, "stroke", *v);
  if (auto* v = element.attribute("stroke-width")) {
    style.stroke_width = parseNumber(element, "stroke-width", *v);
    if (style.stroke_width < 0) element.fail("stroke-width is negative");
  }
  if (auto* v = element.attribute("stroke-linecap"))
    style.cap = keyword<cairo_line_cap_t>(
        element, "stroke-linecap", *v,
        {{"butt", CAIRO_LINE_CAP_BUTT}, {"round", CAIRO_LINE_CAP_ROUND}, {"square", CAIRO_LINE_CAP_SQUARE}});
  if (auto* v = element.attribute("stroke-linejoin"))
    style.join = keyword<cairo_line_join_t>(element, "stroke-linejoin", *v,
                                            {{"miter", CAIRO_LINE_JOIN_MITER},
                                             {"round", CAIRO_LINE_JOIN_ROUND},
                                             {"bevel", CAIRO_LINE_JOIN_BEVEL}});
  if (auto* v = element.attribute("stroke-miterlimit")) {
    style.miter_limit = parseNumber(element, "stroke-miterlimit", *v);
    if (style.miter_limit < 1) element.fail("stroke-miterlimit is below 1");
  }
  return style;
}

double opacityOf(const Element& element) {
  const double opacity = numberAttribute(element, "opacity", 1);
  return std::clamp(opacity, 0.0, 1.0);
}

// The attributes each element may carry; any other is refused.
const std::vector<std::string> kPresentation = {
    "id",      "fill",     "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
    "opacity", "transform"};
const std::map<std::string, std::vector<std::string>> kAttributes = {
    {"svg", {"xmlns", "version", "width", "height", "viewBox"}},
    {"g", {}},
    {"defs", {"id"}},
    {"path", {"d"}},
    {"circle", {"cx", "cy", "r"}},
    {"ellipse", {"cx", "cy", "rx", "ry"}},
    {"rect", {"x", "y", "width", "height", "rx", "ry"}},
    {"linearGradient", {"id", "x1", "y1", "x2", "y2", "gradientUnits"}},
    {"radialGradient", {"id", "cx", "cy", "r", "gradientUnits"}},
    {"stop", {"offset", "stop-color", "stop-opacity"}},
};

bool drawn(const std::string& name) {
  return name == "g" || name == "path" || name == "circle" || name == "ellipse" || name == "rect";
}

void checkAttributes(const Element& element) {
  auto known = kAttributes.find(element.name);
  if (known == kAttributes.end()) element.fail("is not supported");
  if (element.has_text) element.fail("holds text, which is not supported");
  for (const auto& [key, value] : element.attributes) {
    const auto& own = known->second;
    const bool presentation =
        (drawn(element.name) || element.name == "svg") &&
        std::find(kPresentation.begin(), kPresentation.end(), key) != kPresentation.end() &&
        !(element.name == "svg" && key == "transform");
    if (!presentation && std::find(own.begin(), own.end(), key) == own.end())
      element.fail("attribute " + key + " is not supported");
  }
}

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

class Compiler {
 public:
  explicit Compiler(const Element& root) : root_(root) { collectIds(root); }

  Drawing compile() {
    if (root_.name != "svg") root_.fail("is not an SVG document");
    const std::string* ns = root_.attribute("xmlns");
    if (!ns || *ns != "http://www.w3.org/2000/svg") root_.fail("needs xmlns=\"http://www.w3.org/2000/svg\"");
    const std::string* box = root_.attribute("viewBox");
    if (!box) root_.fail("needs a viewBox");
    std::string_view text = *box;
    for (double& v : drawing_.view_box) {
      skipSeparators(text);
      const auto number = scanNumber(text);
      if (!number) root_.fail("viewBox=\"" + *box + "\" is not four numbers");
      v = *number;
    }
    skipSeparators(text);
    if (!text.empty()) root_.fail("viewBox=\"" + *box + "\" is not four numbers");
    if (drawing_.view_box[2] <= 0 || drawing_.view_box[3] <= 0) root_.fail("viewBox has no area");
    container(root_, Style{});
    return std::move(drawing_);
  }

 private:
  void collectIds(const Element& element) {
    checkAttributes(element);
    if (auto* id = element.attribute("id")) ids_[*id] = &element;
    for (const auto& child : element.children) collectIds(*child);
  }

  void emit(PictureOp op, std::initializer_list<double> args = {}) {
    drawing_.ops.push_back(op);
    drawing_.args.insert(drawing_.args.end(), args);
  }

  // The children of <svg> or <g>; gradients among them are definitions, not drawings.
  void children(const Element& parent, const Style& style) {
    for (const auto& child : parent.children) {
      const std::string& name = child->name;
      if (name == "defs") {
        for (const auto& definition : child->children)
          if (definition->name != "linearGradient" && definition->name != "radialGradient")
            definition->fail("inside <defs> is not supported (only gradients)");
      } else if (name == "linearGradient" || name == "radialGradient") {
      } else if (name == "g") {
        container(*child, style);
      } else if (drawn(name)) {
        shape(*child, style);
      } else {
        child->fail("is not supported here");
      }
    }
  }

  void container(const Element& element, const Style& inherited) {
    const Style style = styleOf(element, inherited);
    const double opacity = opacityOf(element);
    const Matrix transform = transformOf(element);
    if (opacity == 0 || transform.singular()) return;
    const Matrix outer = ctm_;
    ctm_ = ctm_.times(transform);
    const bool moved = beginTransform(transform);
    if (opacity < 1) emit(PictureOp::kPushGroup);
    children(element, style);
    if (opacity < 1) emit(PictureOp::kPopGroup, {opacity});
    if (moved) emit(PictureOp::kRestore);
    ctm_ = outer;
  }

  static Matrix transformOf(const Element& element) {
    const std::string* value = element.attribute("transform");
    return value ? parseTransform(element, *value) : Matrix{};
  }

  bool beginTransform(const Matrix& m) {
    if (m.identity()) return false;
    emit(PictureOp::kSave);
    emit(PictureOp::kTransform, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0});
    return true;
  }

  // The box that object-bounding-box gradients span, measured as librsvg measures it (the pictures were drawn
  // with it): the path's tight box in the picture's coordinates, taken back into the element's own. Under a
  // rotation that is wider than the element's tight box.
  Box gradientBoxOf(const Path& path, const Matrix& ctm) {
    Path placed;
    for (Segment s : path.segments) {
      for (int i = 0; i + 1 < 6; i += 2) {
        const double x = s.p[i], y = s.p[i + 1];
        s.p[i] = ctm.xx * x + ctm.xy * y + ctm.x0;
        s.p[i + 1] = ctm.yx * x + ctm.yy * y + ctm.y0;
      }
      placed.segments.push_back(s);
    }
    const Box outer = boundsOf(placed);
    if (!(outer.width() >= 0)) return outer;
    const Matrix back = ctm.inverse();
    Box box;
    for (const auto& [x, y] : {std::pair{outer.left, outer.top},
                               {outer.right, outer.top},
                               {outer.left, outer.bottom},
                               {outer.right, outer.bottom}})
      box.add(back.xx * x + back.xy * y + back.x0, back.yx * x + back.yy * y + back.y0);
    return box;
  }

  Path geometry(const Element& element) {
    Path path;
    auto number = [&](const char* key) { return numberAttribute(element, key, 0); };
    auto nonNegative = [&](const char* key) {
      const double v = number(key);
      if (v < 0) element.fail(std::string(key) + " is negative");
      return v;
    };
    if (element.name == "path") {
      const std::string* d = element.attribute("d");
      if (d) path = parsePathData(element, *d);
    } else if (element.name == "circle") {
      const double r = nonNegative("r");
      if (r > 0) path.ellipse(number("cx"), number("cy"), r, r);
    } else if (element.name == "ellipse") {
      const double rx = nonNegative("rx"), ry = nonNegative("ry");
      if (rx > 0 && ry > 0) path.ellipse(number("cx"), number("cy"), rx, ry);
    } else {
      const double x = number("x"), y = number("y"), w = nonNegative("width"), h = nonNegative("height");
      const bool has_rx = element.attribute("rx"), has_ry = element.attribute("ry");
      double rx = has_rx ? nonNegative("rx") : 0, ry = has_ry ? nonNegative("ry") : 0;
      // A corner radius given once stands for both; neither may pass half the side.
      if (has_rx && !has_ry) ry = rx;
      if (has_ry && !has_rx) rx = ry;
      rx = std::min(rx, w / 2);
      ry = std::min(ry, h / 2);
      if (w > 0 && h > 0) {
        if (rx > 0 && ry > 0) {
          path.moveTo({x + rx, y});
          path.lineTo({x + w - rx, y});
          path.arcTo(rx, ry, 0, false, true, {x + w, y + ry});
          path.lineTo({x + w, y + h - ry});
          path.arcTo(rx, ry, 0, false, true, {x + w - rx, y + h});
          path.lineTo({x + rx, y + h});
          path.arcTo(rx, ry, 0, false, true, {x, y + h - ry});
          path.lineTo({x, y + ry});
          path.arcTo(rx, ry, 0, false, true, {x + rx, y});
        } else {
          path.moveTo({x, y});
          path.lineTo({x + w, y});
          path.lineTo({x + w, y + h});
          path.lineTo({x, y + h});
        }
        path.close();
      }
    }
    return path;
  }

  void shape(const Element& element, const Style& inherited) {
    const Style style = styleOf(element, inherited);
    const double opacity = opacityOf(element);
    const Path path = geometry(element);
    const Matrix transform = transformOf(element);
    if (opacity == 0 || path.segments.empty() || transform.singular()) return;
    const Box box = gradientBoxOf(path, ctm_.times(transform));
    std::optional<OutputPaint> fill = paintFor(element, style.fill, box);
    std::optional<OutputPaint> stroke =
        style.stroke_width > 0 ? paintFor(element, style.stroke, box) : std::optional<OutputPaint>{};
    if (!fill && !stroke) return;
    // One painting operation takes the opacity into its colours; fill and stroke together are one layer.
    const bool layer = opacity < 1 && fill && stroke;
    if (!layer && opacity < 1) fade(fill ? *fill : *stroke, opacity);

    const bool moved = beginTransform(transform);
    if (layer) emit(PictureOp::kPushGroup);
    for (const Segment& s : path.segments) {
      drawing_.ops.push_back(s.op);
      const int count = s.op == PictureOp::kCurveTo ? 6 : s.op == PictureOp::kClosePath ? 0 : 2;
      drawing_.args.insert(drawing_.args.end(), s.p.begin(), s.p.begin() + count);
    }
    if (fill) emit(PictureOp::kFill, {paintIndex(*fill)});
    if (stroke)
      emit(PictureOp::kStroke, {paintIndex(*stroke), style.stroke_width, static_cast<double>(style.cap),
                                static_cast<double>(style.join), style.miter_limit});
    emit(PictureOp::kNewPath);
    if (layer) emit(PictureOp::kPopGroup, {opacity});
    if (moved) emit(PictureOp::kRestore);
  }

  static void fade(OutputPaint& paint, double opacity) {
    paint.color[3] *= opacity;
    for (auto& stop : paint.stops) stop[4] *= opacity;
  }

  double paintIndex(const OutputPaint& paint) {
    auto& paints = drawing_.paints;
    auto found = std::find(paints.begin(), paints.end(), paint);
    if (found == paints.end()) found = paints.insert(paints.end(), paint);
    return static_cast<double>(found - paints.begin());
  }

  // The paint `paint` gives the element whose geometry has bounds `box`; nothing when it paints nothing.
  std::optional<OutputPaint> paintFor(const Element& element, const Paint& paint, const Box& box) {
    if (paint.kind == Paint::kNone) return std::nullopt;
    if (paint.kind == Paint::kColor) return solid(paint.color, 1);
    auto found = ids_.find(paint.id);
    if (found == ids_.end()) element.fail("refers to #" + paint.id + ", which the document does not define");
    const Element& gradient = *found->second;
    const bool linear = gradient.name == "linearGradient";
    if (!linear && gradient.name != "radialGradient")
      element.fail("refers to #" + paint.id + ", not a gradient");

    std::vector<std::array<double, 5>> stops;
    double previous = 0;
    for (const auto& stop : gradient.children) {
      if (stop->name != "stop") stop->fail("inside a gradient is not supported");
      const std::string* offset = stop->attribute("offset");
      double at = offset ? parseNumber(*stop, "offset", *offset, true) : 0;
      // Offsets run from 0 to 1 and never back.
      at = std::clamp(at, previous, 1.0);
      previous = at;
      const std::string* color = stop->attribute("stop-color");
      const Rgb rgb = color ? parseColor(*stop, "stop-color", *color) : Rgb{};
      const double alpha = std::clamp(numberAttribute(*stop, "stop-opacity", 1), 0.0, 1.0);
      stops.push_back({at, rgb.red, rgb.green, rgb.blue, alpha});
    }
    if (stops.empty()) return std::nullopt;
    if (stops.size() == 1) return solid({stops[0][1], stops[0][2], stops[0][3]}, stops[0][4]);

    const std::string* units = gradient.attribute("gradientUnits");
    const bool bounding = !units || *units == "objectBoundingBox";
    if (!bounding && *units != "userSpaceOnUse")
      gradient.fail("gradientUnits=\"" + *units + "\" is not a value it understands");
    // A gradient over the bounding box of something without width or height paints nothing.
    if (bounding && (!(box.width() > 0) || !(box.height() > 0))) return std::nullopt;
    auto coordinate = [&](const char* key, double fallback) {
      const std::string* value = gradient.attribute(key);
      if (!value) return fallback;
      bool percent = false;
      const double v = parseNumber(gradient, key, *value, true, &percent);
      if (percent && !bounding) gradient.fail(std::string(key) + " in percent needs objectBoundingBox units");
      return v;
    };

    OutputPaint out;
    out.stops = std::move(stops);
    if (linear) {
      out.kind = tk::PicturePaint::kLinear;
      out.geometry = {coordinate("x1", 0), coordinate("y1", 0), coordinate("x2", 1), coordinate("y2", 0)};
    } else {
      out.kind = tk::PicturePaint::kRadial;
      const double r = coordinate("r", 0.5);
      if (r < 0) gradient.fail("r is negative");
      out.geometry = {coordinate("cx", 0.5), coordinate("cy", 0.5), r, 0};
      if (r == 0)
        return solid({out.stops.back()[1], out.stops.back()[2], out.stops.back()[3]}, out.stops.back()[4]);
    }
    // The bounding box is the unit square of the gradient's space; the pattern maps the other way.
    if (bounding)
      out.matrix = {1 / box.width(),        0, 0, 1 / box.height(), -box.left / box.width(),
                    -box.top / box.height()};
    return out;
  }

  static OutputPaint solid(const Rgb& rgb, double alpha) {
    OutputPaint out;
    out.color = {rgb.red, rgb.green, rgb.blue, alpha};
    return out;
  }

  const Element& root_;
  std::map<std::string, const Element*> ids_;
  // From the element being compiled to the picture's coordinates.
  Matrix ctm_;
  Drawing drawing_;
};

// ---- output ----

// The shortest float literal that reads back as the same float: the tables hold floats, and a double
// literal would narrow.
std::string number(double value) {
  const float target = static_cast<float>(value);
  char text[32];
  for (const char* format : {"%.6g", "%.7g", "%.8g", "%.9g"}) {
    g_ascii_formatd(text, sizeof text, format, target);
    if (static_cast<float>(g_ascii_strtod(text, nullptr)) == target) break;
  }
  const std::string digits = text;
  return digits + (digits.find_first_of(".e") == std::string::npos ? ".f" : "f");
}

template <class Range, class Format>
std::string joined(const Range& values, Format format) {
  std::string out;
  for (const auto& v : values) out += (out.empty() ? "" : ", ") + format(v);
  return out;
}

std::string cppString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string source(const std::vector<Drawing>& drawings) {
  std::ostringstream out;
  out << "// Written by the picture compiler from the bundle's SVG files.\n"
         "#include \"toolkit/painting/picture_format.h\"\n\nnamespace tk {\nnamespace {\n";
  for (size_t i = 0; i < drawings.size(); ++i) {
    const Drawing& d = drawings[i];
    out << "\n// " << d.source << "\n";
    out << "const uint8_t kOps" << i << "[] = {"
        << joined(d.ops, [](PictureOp op) { return std::to_string(static_cast<int>(op)); }) << "};\n";
    out << "const float kArgs" << i << "[] = {" << joined(d.args, number) << "};\n";
    for (size_t p = 0; p < d.paints.size(); ++p)
      if (!d.paints[p].stops.empty())
        out << "const PictureStop kStops" << i << "_" << p << "[] = {"
            << joined(d.paints[p].stops, [](const auto& s) { return "{" + joined(s, number) + "}"; })
            << "};\n";
    out << "const PicturePaint kPaints" << i << "[] = {\n";
    for (size_t p = 0; p < d.paints.size(); ++p) {
      const OutputPaint& paint = d.paints[p];
      const Matrix& m = paint.matrix;
      const char* kinds[] = {"PicturePaint::kSolid", "PicturePaint::kLinear", "PicturePaint::kRadial"};
      out << "    {" << kinds[paint.kind] << ", {" << joined(paint.color, number) << "}, {"
          << joined(paint.geometry, number) << "}, {"
          << joined(std::array<double, 6>{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, number) << "}, ";
      if (paint.stops.empty())
        out << "nullptr, 0},\n";
      else
        out << "kStops" << i << "_" << p << ", " << paint.stops.size() << "},\n";
    }
    out << "};\n";
  }
  out << "\n}  // namespace\n\nconst PictureDrawing kCompiledPictures[] = {\n";
  for (size_t i = 0; i < drawings.size(); ++i) {
    const Drawing& d = drawings[i];
    out << "    {" << cppString(d.source) << ", " << cppString(d.sha256) << ", {"
        << joined(d.view_box, number) << "}, kOps" << i << ", " << d.ops.size() << ", kArgs" << i << ", "
        << d.args.size() << ", kPaints" << i << ", " << d.paints.size() << "},\n";
  }
  if (drawings.empty()) out << "    {},\n";
  out << "};\nconst uint32_t kCompiledPictureCount = " << drawings.size() << ";\n\n}  // namespace tk\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp SOURCE_ROOT ASSET...\n", argv[0]);
    return 2;
  }
  std::vector<Drawing> drawings;
  for (int i = 3; i < argc; ++i) {
    const std::string asset = argv[i];
    g_autofree gchar* path = g_build_filename(argv[2], asset.c_str(), nullptr);
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path, &contents, &length, &error)) {
      std::fprintf(stderr, "picture_compiler: %s\n", error->message);
      g_error_free(error);
      return 1;
    }
    const std::string bytes(contents, length);
    g_free(contents);
    try {
      const auto root = parseDocument(bytes);
      if (!root) throw CompileError{1, "the document is empty"};
      Drawing drawing = Compiler(*root).compile();
      drawing.source = asset;
      g_autofree gchar* digest = g_compute_checksum_for_data(
          G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
      drawing.sha256 = digest;
      drawings.push_back(std::move(drawing));
    } catch (const CompileError& failure) {
      std::fprintf(stderr, "%s:%d: error: %s\n", asset.c_str(), failure.line, failure.message.c_str());
      return 1;
    }
  }
  const std::string text = source(drawings);
  GError* error = nullptr;
  if (!g_file_set_contents(argv[1], text.data(), static_cast<gssize>(text.size()), &error)) {
    std::fprintf(stderr, "picture_compiler: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}
