// Styles inherited down the tree, paints resolved to colours and gradients, and the walk that emits the ops.
#include "tools/picture_compiler/painting.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace picture_compiler {

namespace {

// The default is no paint at all, which is what an element has for its stroke until something sets
// one. The colour counts only for kColor, the id only for kUrl.
struct Paint {
  enum Kind { kNone, kColor, kUrl } kind = kNone;
  Rgb color;
  std::string id;
};

Paint parsePaint(const Element& element, const std::string& key, const std::string& value) {
  const std::string_view text = trimmed(value);
  if (text == "none") return {};
  // Five characters open the reference and one closes it, so the id is the text less six: url(#a)
  // has seven characters and gives a.
  if (text.starts_with("url(#") && text.ends_with(")"))
    return {Paint::kUrl, {}, std::string(text.substr(5, text.size() - 6))};
  return {Paint::kColor, parseColor(element, key, value), {}};
}

// What an element inherits from its parents.
struct Style {
  // Without any attributes a shape is filled with the default colour and not stroked, since stroke
  // starts as kNone.
  Paint fill{Paint::kColor, {}, {}};
  Paint stroke;
  double stroke_width = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double miter_limit = 4;
};

// Value is named at each call because it cannot be deduced from the nested braces. There is no
// return after the failure: fail has to throw.
template <class Value>
Value keyword(const Element& element, const std::string& key, const std::string& value,
              std::initializer_list<std::pair<const char*, Value>> choices) {
  for (const auto& [name, result] : choices)
    if (trimmed(value) == name) return result;
  element.fail(key + "=\"" + value + "\" is not a value it understands");
}

// The inherited style comes in by value and only the attributes present replace its fields, so a
// child's changes never reach its parent or siblings. Opacity is left out on purpose of
// inheritance: it applies once, to the element that carries it.
Style styleOf(const Element& element, Style style) {
  if (auto* v = element.attribute("fill")) style.fill = parsePaint(element, "fill", *v);
  if (auto* v = element.attribute("stroke")) style.stroke = parsePaint(element, "stroke", *v);
  if (auto* v = element.attribute("stroke-width")) {
    style.stroke_width = parseNumber(element, "stroke-width", *v);
    // Zero is accepted and later means no stroke, whatever the stroke paint is.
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

// Values outside the range are pulled in, not refused: 1.5 counts as 1 and -0.2 as 0, which drops
// the element.
double opacityOf(const Element& element) {
  const double opacity = numberAttribute(element, "opacity", 1);
  return std::clamp(opacity, 0.0, 1.0);
}

// The attributes each element may carry; any other is refused.
const std::vector<std::string> kPresentation = {
    "id",      "fill",     "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
    "opacity", "transform"};
// These come on top of kPresentation for the elements that take it. An element without an entry
// here is refused altogether, so support for a new one starts with this map.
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

// Runs over the whole tree before anything is drawn, so an unsupported element or attribute fails
// the picture even inside a gradient that no shape uses.
void checkAttributes(const Element& element) {
  auto known = kAttributes.find(element.name);
  if (known == kAttributes.end()) element.fail("is not supported");
  if (element.has_text) element.fail("holds text, which is not supported");
  for (const auto& [key, value] : element.attributes) {
    const auto& own = known->second;
    // The root takes the presentation attributes too, as its style is inherited by the whole
    // picture, but not transform.
    const bool presentation =
        (drawn(element.name) || element.name == "svg") &&
        std::find(kPresentation.begin(), kPresentation.end(), key) != kPresentation.end() &&
        !(element.name == "svg" && key == "transform");
    if (!presentation && std::find(own.begin(), own.end(), key) == own.end())
      element.fail("attribute " + key + " is not supported");
  }
}

// Holds the state of one walk over one document: the ids are gathered first, then compile descends
// through container, children and shape, which append to the drawing. An instance serves for a
// single compile, which moves the drawing out.
class Compiler {
 public:
  // Ids are collected for the entire tree up front, so a shape can refer to a gradient defined
  // after it.
  explicit Compiler(const Element& root) : root_(root) { collectIds(root); }

  Drawing compile() {
    if (root_.name != "svg") root_.fail("is not an SVG document");
    const std::string* ns = root_.attribute("xmlns");
    if (!ns || *ns != "http://www.w3.org/2000/svg") root_.fail("needs xmlns=\"http://www.w3.org/2000/svg\"");
    const std::string* box = root_.attribute("viewBox");
    if (!box) root_.fail("needs a viewBox");
    // A view that scanNumber shortens as it reads, so the loop takes one number after another: "0
    // 0 24 24" fills the box with 0, 0, 24, 24.
    std::string_view text = *box;
    for (double& v : drawing_.view_box) {
      skipSeparators(text);
      const auto number = scanNumber(text);
      if (!number) root_.fail("viewBox=\"" + *box + "\" is not four numbers");
      v = *number;
    }
    // Whatever is left after four numbers, such as a fifth, is an error.
    skipSeparators(text);
    if (!text.empty()) root_.fail("viewBox=\"" + *box + "\" is not four numbers");
    if (drawing_.view_box[2] <= 0 || drawing_.view_box[3] <= 0) root_.fail("viewBox has no area");
    // The root is treated like a group, so style and opacity set on it apply to the whole picture.
    container(root_, Style{});
    return std::move(drawing_);
  }

 private:
  void collectIds(const Element& element) {
    checkAttributes(element);
    if (auto* id = element.attribute("id")) ids_[*id] = &element;
    for (const auto& child : element.children) collectIds(*child);
  }

  // Operations and arguments go into two separate lists with nothing marking which arguments
  // belong to which operation. Each operation must therefore be emitted with the same number of
  // arguments every time.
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

  // What is opened is closed in reverse: save and transform, push group, children, pop group,
  // restore. The group's opacity is given when it is popped.
  void container(const Element& element, const Style& inherited) {
    const Style style = styleOf(element, inherited);
    const double opacity = opacityOf(element);
    const Matrix transform = transformOf(element);
    // Leaves before anything is emitted or ctm_ changes, so there is nothing to undo. Turning
    // singular transforms away here also keeps ctm_ invertible, which gradientBoxOf depends on.
    if (opacity == 0 || transform.singular()) return;
    const Matrix outer = ctm_;
    // The element's own transform stands on the right, so a point goes through it first and then
    // through those of the parents.
    ctm_ = ctm_.times(transform);
    const bool moved = beginTransform(transform);
    // The children are painted together and faded as one layer. Fading each by itself would let
    // overlapping children show through one another.
    if (opacity < 1) emit(PictureOp::kPushGroup);
    children(element, style);
    if (opacity < 1) emit(PictureOp::kPopGroup, {opacity});
    if (moved) emit(PictureOp::kRestore);
    // Siblings that follow must again see the parent's matrix.
    ctm_ = outer;
  }

  static Matrix transformOf(const Element& element) {
    const std::string* value = element.attribute("transform");
    return value ? parseTransform(element, *value) : Matrix{};
  }

  // The result tells the caller whether a save was emitted and so whether it owes a restore. An
  // identity transform costs no operations.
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
    // Mapping the control points of a cubic by an affine matrix gives exactly the mapped curve, so
    // the segments can be moved point by point without approximation.
    for (Segment s : path.segments) {
      for (int i = 0; i + 1 < 6; i += 2) {
        const double x = s.p[i], y = s.p[i + 1];
        s.p[i] = ctm.xx * x + ctm.xy * y + ctm.x0;
        s.p[i + 1] = ctm.yx * x + ctm.yy * y + ctm.y0;
      }
      placed.segments.push_back(s);
    }
    const Box outer = boundsOf(placed);
    // A box nothing was added to has a width of minus infinity. The negated test catches that and
    // NaN as well, and paintFor then finds no area in the box.
    if (!(outer.width() >= 0)) return outer;
    const Matrix back = ctm.inverse();
    Box box;
    // All four corners are needed, since under rotation any of them can become an extreme. A unit
    // square turned by 45 degrees has an outer box about 1.414 wide, and its corners taken back
    // span a box 2 by 2.
    for (const auto& [x, y] : {std::pair{outer.left, outer.top},
                               {outer.right, outer.top},
                               {outer.left, outer.bottom},
                               {outer.right, outer.bottom}})
      box.add(back.xx * x + back.xy * y + back.x0, back.yx * x + back.yy * y + back.y0);
    return box;
  }

  // An element with no extent, or a path without data, yields an empty path, which shape takes as
  // nothing to draw. Absent attributes count as 0.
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
      // Only rect gets here, as children sends groups elsewhere and refuses names that are not
      // drawn.
      const double x = number("x"), y = number("y"), w = nonNegative("width"), h = nonNegative("height");
      const bool has_rx = element.attribute("rx"), has_ry = element.attribute("ry");
      double rx = has_rx ? nonNegative("rx") : 0, ry = has_ry ? nonNegative("ry") : 0;
      // A corner radius given once stands for both; neither may pass half the side.
      if (has_rx && !has_ry) ry = rx;
      if (has_ry && !has_rx) rx = ry;
      // The limits apply to each axis separately and after the copying above: rx="20" alone on a
      // 24 by 60 rectangle gives 12 across and 20 down.
      rx = std::min(rx, w / 2);
      ry = std::min(ry, h / 2);
      if (w > 0 && h > 0) {
        if (rx > 0 && ry > 0) {
          // Clockwise on a y-down canvas, from the end of the top left corner. Each line stops one
          // radius short of the side, where the next arc begins: with x 2, width 20 and rx 3 the
          // top edge runs from 5 to 19.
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
        // Closing, instead of drawing back to the start, gives a stroke a join at the first point
        // in place of two caps.
        path.close();
      }
    }
    return path;
  }

  // Everything is parsed before deciding whether to draw, so a malformed style, transform or
  // geometry is refused even on a shape that would not show.
  void shape(const Element& element, const Style& inherited) {
    const Style style = styleOf(element, inherited);
    const double opacity = opacityOf(element);
    const Path path = geometry(element);
    const Matrix transform = transformOf(element);
    if (opacity == 0 || path.segments.empty() || transform.singular()) return;
    // ctm_ holds only the parents' transforms here, so the shape's own is multiplied in for the
    // measurement.
    const Box box = gradientBoxOf(path, ctm_.times(transform));
    std::optional<OutputPaint> fill = paintFor(element, style.fill, box);
    std::optional<OutputPaint> stroke =
        style.stroke_width > 0 ? paintFor(element, style.stroke, box) : std::optional<OutputPaint>{};
    // With neither paint there is no trace of the shape in the drawing, not even its path.
    if (!fill && !stroke) return;
    // One painting operation takes the opacity into its colours; fill and stroke together are one layer.
    const bool layer = opacity < 1 && fill && stroke;
    // A lone fill at opacity 0.5 just gets half its alpha. With both, the stroke's inner half lies
    // over the fill, which would show through if each were faded alone; hence the layer.
    if (!layer && opacity < 1) fade(fill ? *fill : *stroke, opacity);

    const bool moved = beginTransform(transform);
    if (layer) emit(PictureOp::kPushGroup);
    for (const Segment& s : path.segments) {
      drawing_.ops.push_back(s.op);
      // Segments always store six numbers, but only those the operation uses may go out, or the
      // arguments of everything after would shift.
      const int count = s.op == PictureOp::kCurveTo ? 6 : s.op == PictureOp::kClosePath ? 0 : 2;
      drawing_.args.insert(drawing_.args.end(), s.p.begin(), s.p.begin() + count);
    }
    // The fill comes first so that the stroke lies on top. Both use the same path, which kNewPath
    // then clears so that it does not run into the next shape.
    if (fill) emit(PictureOp::kFill, {paintIndex(*fill)});
    if (stroke)
      emit(PictureOp::kStroke, {paintIndex(*stroke), style.stroke_width, static_cast<double>(style.cap),
                                static_cast<double>(style.join), style.miter_limit});
    emit(PictureOp::kNewPath);
    if (layer) emit(PictureOp::kPopGroup, {opacity});
    if (moved) emit(PictureOp::kRestore);
  }

  // Covers solids and gradients alike: a solid has its alpha in color and no stops, a gradient has
  // one alpha per stop and leaves color at zero.
  static void fade(OutputPaint& paint, double opacity) {
    paint.color[3] *= opacity;
    for (auto& stop : paint.stops) stop[4] *= opacity;
  }

  // Equal paints share one entry, compared field by field, so a faded paint stays apart from its
  // full version. The index is a double because it travels among the arguments.
  double paintIndex(const OutputPaint& paint) {
    auto& paints = drawing_.paints;
    auto found = std::find(paints.begin(), paints.end(), paint);
    if (found == paints.end()) found = paints.insert(paints.end(), paint);
    return static_cast<double>(found - paints.begin());
  }

  // The paint `paint` gives the element whose geometry has bounds `box`; nothing when it paints nothing.
  std::optional<OutputPaint> paintFor(const Element& element, const Paint& paint, const Box& box) {
    if (paint.kind == Paint::kNone) return std::nullopt;
    // Element opacity is not known here; shape applies it afterwards, by fade or by a layer.
    if (paint.kind == Paint::kColor) return solid(paint.color, 1);
    auto found = ids_.find(paint.id);
    // Any element with an id can be found this way, so the kind is checked next.
    if (found == ids_.end()) element.fail("refers to #" + paint.id + ", which the document does not define");
    const Element& gradient = *found->second;
    const bool linear = gradient.name == "linearGradient";
    if (!linear && gradient.name != "radialGradient")
      element.fail("refers to #" + paint.id + ", not a gradient");

    std::vector<std::array<double, 5>> stops;
    // Carries the last offset along as the lower bound for the next: offsets 0.6 and then 0.3 are
    // stored as 0.6 and 0.6.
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
    // A single stop leaves nothing to blend, so it becomes a plain colour, and units and
    // coordinates are not looked at.
    if (stops.size() == 1) return solid({stops[0][1], stops[0][2], stops[0][3]}, stops[0][4]);

    const std::string* units = gradient.attribute("gradientUnits");
    const bool bounding = !units || *units == "objectBoundingBox";
    if (!bounding && *units != "userSpaceOnUse")
      gradient.fail("gradientUnits=\"" + *units + "\" is not a value it understands");
    // A gradient over the bounding box of something without width or height paints nothing.
    if (bounding && (!(box.width() > 0) || !(box.height() > 0))) return std::nullopt;
    // A percentage arrives as a fraction, 50% as 0.5, which is right only where the box is the
    // unit square. In user space it would need a length to refer to, so it is refused.
    auto coordinate = [&](const char* key, double fallback) {
      const std::string* value = gradient.attribute(key);
      if (!value) return fallback;
      bool percent = false;
      const double v = parseNumber(gradient, key, *value, true, &percent);
      if (percent && !bounding) gradient.fail(std::string(key) + " in percent needs objectBoundingBox units");
      return v;
    };

    // In user space the matrix keeps its default. Over a bounding box it takes the element's
    // coordinates to the unit square: a box at (10, 20), 40 wide and 50 high, gives scales 0.025
    // and 0.02 and offsets -0.25 and -0.4, so (50, 70) lands on (1, 1).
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
      // With no radius every point lies beyond the gradient's edge, so the last stop's colour
      // covers all. The stops have already been moved into out and must be read from there.
      if (r == 0)
        return solid({out.stops.back()[1], out.stops.back()[2], out.stops.back()[3]}, out.stops.back()[4]);
    }
    // The bounding box is the unit square of the gradient's space; the pattern maps the other way.
    if (bounding)
      out.matrix = {1 / box.width(),        0, 0, 1 / box.height(), -box.left / box.width(),
                    -box.top / box.height()};
    return out;
  }

  // The other fields keep their defaults, so two solids of the same colour compare equal in
  // paintIndex.
  static OutputPaint solid(const Rgb& rgb, double alpha) {
    OutputPaint out;
    out.color = {rgb.red, rgb.green, rgb.blue, alpha};
    return out;
  }

  // Only referred to, as are the elements in ids_, so the tree must outlive the compiler.
  const Element& root_;
  std::map<std::string, const Element*> ids_;
  // From the element being compiled to the picture's coordinates.
  Matrix ctm_;
  Drawing drawing_;
};

}  // namespace

Drawing compileDrawing(const Element& root) {
  return Compiler(root).compile();
}

}  // namespace picture_compiler
