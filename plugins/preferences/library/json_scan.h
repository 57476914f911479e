// JSON text read in place, without building a document: checking it against the grammar (RFC 8259) within
// the JSON reader's nesting bound, skipping over text already checked, and decoding a string's content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tokbell {

// Checks text in a buffer whose byte after the end is readable and NUL, as a std::string's is: the NUL ends
// every token, so no step needs a bounds check. Each check gives the offset just past what it checked, or
// kFailed, after which error() says what was wrong and where.
class JsonChecker {
 public:
  static constexpr std::size_t kFailed = std::string_view::npos;

  explicit JsonChecker(std::string_view text) : text_(text) {}

  std::size_t skipSpace(std::size_t at) const;
  // The string that opens at `at`.
  std::size_t checkString(std::size_t at);
  // The value that starts at `at`, inside `depth` open objects and arrays. Numbers beyond a double's
  // range are refused, as the JSON reader refuses them.
  std::size_t checkValue(std::size_t at, std::size_t depth);
  // Fails with `what` at `at`.
  std::size_t fail(const char* what, std::size_t at);

  const std::string& error() const { return error_; }

 private:
  std::size_t checkNumber(std::size_t at);
  std::size_t checkEscape(std::size_t at);

  std::string_view text_;
  std::string error_;
  // The open containers of the value being checked: '{' or '['.
  std::vector<char> open_;
};

// On text a JsonChecker accepted: the offset just past the string or the value at `at`.
std::size_t skipJsonString(std::string_view text, std::size_t at);
std::size_t skipJsonValue(std::string_view text, std::size_t at);

// The content of a checked string (quotes included in `quoted`), escapes decoded to UTF-8.
std::string decodeJsonString(std::string_view quoted);

}  // namespace tokbell
