// nlohmann-json's SAX parser checks the text (it keeps no tree and does not recurse), with the nesting bound
// of the program's JSON reader; a scan over the checked text then takes each top-level member's text. A
// 50 MB member is never built as a document.
#include "plugins/preferences/library/json_outline.h"

#include <nlohmann/json.hpp>

#include "engine/codec/json_reader.h"

namespace tokbell {

namespace {

using Json = nlohmann::json;

// Counts nesting and keeps the top-level names; any failure, an out-of-range number included, stops it.
class BoundedChecker final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& name) override {
    if (depth_ == 1) names_.push_back(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // The parser quotes the token it stopped at, which can be a whole unterminated string.
    error_ = error.what();
    if (error_.size() > kReasonLimit) {
      std::size_t cut = kReasonLimit;
      while (cut > 0 && (static_cast<unsigned char>(error_[cut]) & 0xC0) == 0x80) --cut;
      error_.resize(cut);
      error_ += "...";
    }
    return false;
  }

  const std::string& error() const { return error_; }
  bool topIsObject() const { return top_is_object_; }
  std::vector<std::string>& names() { return names_; }

 private:
  static constexpr std::size_t kReasonLimit = 200;

  bool scalar() { return true; }
  bool open(bool object) {
    if (depth_ == 0) top_is_object_ = object;
    if (++depth_ > tb::codec::kMaxJsonDepth) {
      error_ = "nested deeper than " + std::to_string(tb::codec::kMaxJsonDepth) + " levels";
      return false;
    }
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  std::vector<std::string> names_;
  std::string error_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The scanner runs on text the checker accepted, so it only finds boundaries.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  void skip(char expected) {
    if (at_ < text_.size() && text_[at_] == expected) ++at_;
  }

  // The string starting here (at its opening quote), as written.
  std::string_view takeString() {
    const std::size_t from = at_;
    std::size_t i = from + 1;
    while (text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
    at_ = i + 1;
    return text_.substr(from, at_ - from);
  }

  // The value starting here, without whitespace between its tokens. Containers are walked with a
  // counter, not recursion.
  std::string takeCompactValue() {
    const char first = text_[at_];
    if (first == '"') return std::string(takeString());
    std::string compact;
    if (first != '{' && first != '[') {  // a number, true, false or null
      while (at_ < text_.size() && !isSpace(text_[at_]) && text_[at_] != ',' && text_[at_] != '}')
        compact += text_[at_++];
      return compact;
    }
    int depth = 0;
    do {
      const char c = text_[at_];
      if (c == '"') {
        compact += takeString();
        continue;
      }
      ++at_;
      if (isSpace(c)) continue;
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      compact += c;
    } while (depth > 0);
    return compact;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

tk::Result<JsonOutline> outlineJson(std::string_view text) {
  BoundedChecker checker;
  try {
    if (!Json::sax_parse(text.begin(), text.end(), &checker)) return tk::Error{checker.error()};
  } catch (const nlohmann::detail::exception& error) {
    return tk::Error{error.what()};
  }

  JsonOutline outline;
  outline.is_object = checker.topIsObject();
  if (!outline.is_object) return outline;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Scanner scan(text);
  scan.skipSpace();
  scan.skip('{');
  for (std::string& name : checker.names()) {
    scan.skipSpace();
    std::string name_text(scan.takeString());
    scan.skipSpace();
    scan.skip(':');
    scan.skipSpace();
    std::string value_text = scan.takeCompactValue();
    scan.skipSpace();
    scan.skip(',');
    outline.members.push_back(
        JsonOutline::Member{std::move(name), std::move(name_text), std::move(value_text)});
  }
  return outline;
}

}  // namespace tokbell
