// Every number is written as the float the table holds, so the compiled source needs no narrowing.
#include "tools/picture_compiler/output.h"

#include <glib.h>

#include <sstream>

namespace picture_compiler {

namespace {

// The shortest float literal that reads back as the same float: the tables hold floats, and a double
// literal would narrow.
std::string number(double value) {
  // The value is narrowed before formatting, so the loop compares against the float the table will
  // hold, not the double it came from.
  const float target = static_cast<float>(value);
  char text[32];
  // Nine significant digits identify any finite float, so the last format is a sure stop. 0.1
  // already passes at six digits and becomes 0.1f. The g_ascii functions keep the decimal point a
  // dot under any locale.
  for (const char* format : {"%.6g", "%.7g", "%.8g", "%.9g"}) {
    g_ascii_formatd(text, sizeof text, format, target);
    if (static_cast<float>(g_ascii_strtod(text, nullptr)) == target) break;
  }
  const std::string digits = text;
  // A whole number such as 24 must become 24.f, because 24f is not valid C++. Text with a point or
  // an exponent takes the f alone.
  return digits + (digits.find_first_of(".e") == std::string::npos ? ".f" : "f");
}

// A separator goes in only once something has been written, so an empty range gives an empty
// string and no comma is left hanging.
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

}  // namespace

// Each drawing's arrays carry its index in their names, and the closing table finds them by that
// same index, so both loops must number the drawings alike.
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
    // A paint without stops gets no array here and must then be written below with nullptr and a
    // count of 0; the two tests have to agree.
    for (size_t p = 0; p < d.paints.size(); ++p)
      if (!d.paints[p].stops.empty())
        out << "const PictureStop kStops" << i << "_" << p << "[] = {"
            << joined(d.paints[p].stops, [](const auto& s) { return "{" + joined(s, number) + "}"; })
            << "};\n";
    out << "const PicturePaint kPaints" << i << "[] = {\n";
    for (size_t p = 0; p < d.paints.size(); ++p) {
      const OutputPaint& paint = d.paints[p];
      const Matrix& m = paint.matrix;
      // Indexed by the paint's kind, so the names must stay in the order of the enum's values.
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
  // C++ has no arrays of length zero, so an empty table gets one blank entry while the count stays
  // 0.
  if (drawings.empty()) out << "    {},\n";
  out << "};\nconst uint32_t kCompiledPictureCount = " << drawings.size() << ";\n\n}  // namespace tk\n";
  return out.str();
}

}  // namespace picture_compiler
