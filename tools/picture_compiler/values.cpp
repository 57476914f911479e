// Each value refused names the attribute and what it holds.
#include "tools/picture_compiler/values.h"

#include <glib.h>

#include <cmath>
#include <vector>

namespace picture_compiler {

// Takes a number off the front of the text and leaves the rest. Without a number the text stays
// untouched. Leading blanks are not skipped, but no separator is needed between numbers: "10-5"
// reads as 10 and then -5.
std::optional<double> scanNumber(std::string_view& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "-" and "." do
  // not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is looked at ahead and taken only if a digit follows; in "2em" the number is 2
    // and "em" remains.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && g_ascii_isdigit(text[j])) {
      while (j < text.size() && g_ascii_isdigit(text[j])) ++j;
      i = j;
    }
  }
  // strtod needs a terminated string, which a view is not. Copying just the scanned part also
  // keeps it from reading further than the rules above allow.
  const std::string number(text.substr(0, i));
  text.remove_prefix(i);
  return g_ascii_strtod(number.c_str(), nullptr);
}

void skipSeparators(std::string_view& text) {
  while (!text.empty() && (g_ascii_isspace(text.front()) || text.front() == ',')) text.remove_prefix(1);
}

// The result points into the caller's characters and is good only as long as they are.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts a bare number, one with px, or a percentage where allowed, returned as a fraction.
// was_percent is only ever set to true, so the caller must start it at false.
double parseNumber(const Element& element, const std::string& key, const std::string& value,
                   bool percent_allowed, bool* was_percent) {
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

// The fallback stands in for a missing attribute only; one that is present but malformed is an
// error.
double numberAttribute(const Element& element, const std::string& key, double fallback) {
  const std::string* value = element.attribute(key);
  return value ? parseNumber(element, key, *value) : fallback;
}

Rgb parseColor(const Element& element, const std::string& key, const std::string& value) {
  const std::string_view text = trimmed(value);
  auto digit = [&](char c) {
    if (!g_ascii_isxdigit(c)) element.fail(key + "=\"" + value + "\" is not a colour it understands");
    return g_ascii_xdigit_value(c);
  };
  // Each digit stands for itself twice, which is a multiplication by 17: 8 becomes 136, the same
  // as 88 in hex, and f becomes 255.
  if (text.size() == 4 && text[0] == '#')
    return {digit(text[1]) * 17 / 255.0, digit(text[2]) * 17 / 255.0, digit(text[3]) * 17 / 255.0};
  if (text.size() == 7 && text[0] == '#')
    return {(digit(text[1]) * 16 + digit(text[2])) / 255.0, (digit(text[3]) * 16 + digit(text[4])) / 255.0,
            (digit(text[5]) * 16 + digit(text[6])) / 255.0};
  element.fail(key + "=\"" + value + "\" is not a colour it understands (#rgb or #rrggbb)");
}

Matrix parseTransform(const Element& element, const std::string& value) {
  std::string_view text = value;
  Matrix result;
  // The code after each call relies on this not returning: it goes on to read the front of the
  // text or the number.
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
    // Starts as the identity, so each branch sets only the entries it changes.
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
      // At 90 degrees this takes (1, 0) to (0, 1), a clockwise turn where y points down.
      const Matrix turn{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
      if (n == 1) {
        step = turn;
      } else {
        // Read from the right: the centre moves to the origin, the turn happens, the centre moves
        // back. rotate(90 12 12) takes (24, 12) to (12, 24) and leaves (12, 12) in place.
        step = Matrix{1, 0, 0, 1, args[1], args[2]}.times(turn).times(Matrix{1, 0, 0, 1, -args[1], -args[2]});
      }
    } else if (name == "skewX" && n == 1) {
      step.xy = std::tan(args[0] * G_PI / 180);
    } else if (name == "skewY" && n == 1) {
      step.yx = std::tan(args[0] * G_PI / 180);
    } else {
      // A known name with the wrong count of numbers ends up here as well.
      bad(name + " with " + std::to_string(n) + " numbers is not a transform it understands");
    }
    // The last transform in the list acts on a point first: "translate(10) scale(2)" takes x = 1
    // to 2 and then to 12.
    result = result.times(step);
    skipSeparators(text);
  }
  return result;
}

}  // namespace picture_compiler
