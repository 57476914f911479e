// A checker that walks the text once with a stack of open containers instead of recursion, so a file
// nested without end costs no stack; strings, the bulk of a large file, are run through a table lookup.
#include "plugins/preferences/library/json_scan.h"

#include <glib.h>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/codec/json_reader.h"

namespace tokbell {

namespace {

// The bytes that end the plain run of a string: its closing quote, an escape, a control character or the
// buffer's closing NUL.
constexpr std::array<bool, 256> kStringStops = [] {
  // Bytes below 0x20 stop the run; the NUL is among them, so a scan needs no length test as long
  // as a NUL follows the text.
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[static_cast<std::size_t>(c)] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `at` as a code unit, or -1.
long hex4(std::string_view text, std::size_t at) {
  long unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    // The bound is tested for each digit because a caller may pass a position past the end, as the
    // check for a low surrogate can on cut-off text.
    const int digit = i < text.size() ? hexDigit(text[i]) : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Encodes in one to four bytes by size: 0xE9 takes the second branch and becomes C3 A9. Surrogates
// are not filtered here, so a pair has to be joined before the call.
void appendUtf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

// Returning kFailed lets a check record its message and give up in one statement; callers pass the
// value straight on, so the message of the first failure is the one that stays.
std::size_t JsonChecker::fail(const char* what, std::size_t at) {
  error_ = std::string(what) + " at byte " + std::to_string(at);
  return kFailed;
}

// Needs no bound of its own: the NUL behind the text is not a space and ends the loop.
std::size_t JsonChecker::skipSpace(std::size_t at) const {
  while (isSpace(text_[at])) ++at;
  return at;
}

std::size_t JsonChecker::checkEscape(std::size_t at) {
  switch (text_[at + 1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return at + 2;
    case 'u':
      break;
    default:
      return fail("an unknown escape", at);
  }
  const long unit = hex4(text_, at + 2);
  if (unit < 0) return fail("a \\u escape without four hex digits", at);
  if (isLowSurrogate(unit)) return fail("a lone low surrogate escape", at);
  if (!isHighSurrogate(unit)) return at + 6;
  // The order of the tests keeps the reads within the buffer: four good digits put at + 6 at the
  // closing NUL at the latest, and at + 7 is read only when a backslash stood before it.
  if (text_[at + 6] != '\\' || text_[at + 7] != 'u' || !isLowSurrogate(hex4(text_, at + 8)))
    return fail("a high surrogate escape without its low half", at);
  return at + 12;
}

std::size_t JsonChecker::checkString(std::size_t at) {
  std::size_t i = at + 1;
  for (;;) {
    while (!kStringStops[static_cast<unsigned char>(text_[i])]) ++i;
    if (text_[i] == '"') return i + 1;
    if (text_[i] == '\\') {
      i = checkEscape(i);
      if (i == kFailed) return kFailed;
      continue;
    }
    // A stop at the text's size is the closing NUL; a NUL met earlier is a control character
    // within the string.
    return fail(i >= text_.size() ? "an unterminated string" : "a control character in a string", i);
  }
}

std::size_t JsonChecker::checkNumber(std::size_t at) {
  std::size_t i = at;
  if (text_[i] == '-') ++i;
  const std::size_t digits = i;
  if (text_[i] == '0') {
    // Nothing more is taken after a leading zero, so in 012 the number ends at the 1, and whoever
    // goes on from there has to reject the rest.
    ++i;
  } else if (isDigit(text_[i])) {
    while (isDigit(text_[i])) ++i;
  } else {
    return fail("a digit was expected", i);
  }
  // Only an exponent or some 309 digits can reach beyond a double's range.
  bool may_overflow = i - digits > 300;
  if (text_[i] == '.') {
    if (!isDigit(text_[++i])) return fail("a digit was expected", i);
    while (isDigit(text_[i])) ++i;
  }
  if (text_[i] == 'e' || text_[i] == 'E') {
    ++i;
    if (text_[i] == '+' || text_[i] == '-') ++i;
    if (!isDigit(text_[i])) return fail("a digit was expected", i);
    while (isDigit(text_[i])) ++i;
    may_overflow = true;
  }
  // g_ascii_strtod, not strtod: the desktop's locale may not use '.' as the decimal point.
  if (may_overflow && std::isinf(g_ascii_strtod(text_.data() + at, nullptr)))
    return fail("a number beyond a double's range", at);
  return i;
}

// Returns the position just after one value and leaves what follows to the caller. The depth given
// counts the containers already open around it. For [1,{"a":2}] the stack grows to [ and {, the 2
// ends at byte 9, the two closers empty the stack, and the result is 11.
std::size_t JsonChecker::checkValue(std::size_t at, std::size_t depth) {
  open_.clear();
  std::size_t i = at;
  // The head of an object's member: its name, the colon and the space around it.
  auto memberHead = [this](std::size_t from) {
    if (text_[from] != '"') return fail("a member name was expected", from);
    std::size_t after = checkString(from);
    if (after == kFailed) return kFailed;
    after = skipSpace(after);
    if (text_[after] != ':') return fail("':' was expected", after);
    return skipSpace(after + 1);
  };
  for (;;) {
    // A value starts at i.
    const char first = text_[i];
    if (first == '{' || first == '[') {
      // Tested before the push, so the stack never grows past the bound, whatever the input.
      if (depth + open_.size() + 1 > tb::codec::kMaxJsonDepth)
        return fail("nesting deeper than the JSON reader's bound", i);
      open_.push_back(first);
      i = skipSpace(i + 1);
      // Emptiness is settled only here, right after the opener. After a comma a closer is not
      // accepted, which is how [1,] fails with a value expected.
      if (text_[i] == (first == '{' ? '}' : ']')) {
        open_.pop_back();
        ++i;
      } else {
        if (first == '{' && (i = memberHead(i)) == kFailed) return kFailed;
        continue;
      }
    } else if (first == '"') {
      if ((i = checkString(i)) == kFailed) return kFailed;
    } else if (first == '-' || isDigit(first)) {
      if ((i = checkNumber(i)) == kFailed) return kFailed;
    } else {
      const std::string_view rest = text_.substr(i);
      std::size_t length = 0;
      for (const std::string_view literal : {"true", "false", "null"})
        if (rest.starts_with(literal)) length = literal.size();
      // A longer word such as truex passes here as true; the x is then met where a comma or closer
      // must stand, or is left to the caller at the top level.
      if (length == 0) return fail("a value was expected", i);
      i += length;
    }
    // A value ended at i: close what it ends, or go on to the next element.
    for (;;) {
      if (open_.empty()) return i;
      i = skipSpace(i);
      const char kind = open_.back();
      if (text_[i] == ',') {
        i = skipSpace(i + 1);
        if (kind == '{' && (i = memberHead(i)) == kFailed) return kFailed;
        // Leaves only the inner loop, with i at the start of the next element's value.
        break;
      }
      if (text_[i] != (kind == '{' ? '}' : ']'))
        return fail(kind == '{' ? "',' or '}' was expected" : "',' or ']' was expected", i);
      open_.pop_back();
      ++i;
    }
  }
}

// Works on checked text only: a closing quote must exist, since the result of memchr is used
// without a test.
std::size_t skipJsonString(std::string_view text, std::size_t at) {
  for (std::size_t from = at + 1;;) {
    const auto* quote = static_cast<const char*>(std::memchr(text.data() + from, '"', text.size() - from));
    const auto end = static_cast<std::size_t>(quote - text.data());
    // Escaped when an odd run of backslashes stands before it; the opening quote ends the run.
    std::size_t backslashes = 0;
    while (text[end - 1 - backslashes] == '\\') ++backslashes;
    // In "a\\" two backslashes precede the last quote, so they escape each other and the string
    // ends; in "a\"b" a single one makes the search go on.
    if (backslashes % 2 == 0) return end + 1;
    from = end + 1;
  }
}

// Relies on checked text as well: brackets are counted without comparing their kinds, and those
// inside strings are jumped over.
std::size_t skipJsonValue(std::string_view text, std::size_t at) {
  const char first = text[at];
  if (first == '"') return skipJsonString(text, at);
  std::size_t i = at;
  if (first != '{' && first != '[') {
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
  }
  std::size_t depth = 0;
  do {
    const char c = text[i];
    if (c == '"') {
      i = skipJsonString(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++i;
  } while (depth > 0);
  return i;
}

std::string decodeJsonString(std::string_view quoted) {
  const std::string_view content = quoted.substr(1, quoted.size() - 2);
  std::string out;
  out.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\\') {
      out += content[i];
      continue;
    }
    const char kind = content[++i];
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        auto code_point = static_cast<std::uint32_t>(hex4(content, i + 1));
        // Stops on the last hex digit, because the loop's own step moves past it.
        i += 4;
        if (isHighSurrogate(code_point)) {
          const auto low = static_cast<std::uint32_t>(hex4(content, i + 3));
          code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        appendUtf8(out, code_point);
        break;
      }
      default:  // '"', '\\', '/'
        out += kind;
    }
  }
  return out;
}

}  // namespace tokbell
