// A strict reader for the media-type grammar of HTTP (a token, "/", a token, then parameters).
#include "plugins/http/library/media_type.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace tokbell {

namespace {

bool isTokenChar(char c) {
  // ASCII only, whatever the process's locale.
  return g_ascii_isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  bool peek(char c) const { return !atEnd() && text_[at_] == c; }
  bool take(char c) {
    if (atEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void skipSpace() {
    while (!atEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  // An empty result means there was no token.
  std::string token() {
    const size_t begin = at_;
    while (!atEnd() && isTokenChar(text_[at_])) ++at_;
    std::string word(text_.substr(begin, at_ - begin));
    std::transform(word.begin(), word.end(), word.begin(), [](char c) { return g_ascii_tolower(c); });
    return word;
  }
  // A quoted string, escapes included; false when malformed or unterminated.
  bool quotedString() {
    if (!take('"')) return false;
    while (!atEnd()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (atEnd()) return false;
        ++at_;
      } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        return false;
      }
    }
    return false;  // unterminated
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<MediaType> parseMediaType(std::string_view text) {
  Reader reader(text);
  reader.skipSpace();
  MediaType media_type;
  media_type.type = reader.token();
  if (media_type.type.empty() || !reader.take('/')) return std::nullopt;
  media_type.subtype = reader.token();
  if (media_type.subtype.empty()) return std::nullopt;
  while (true) {
    reader.skipSpace();
    if (reader.atEnd()) break;
    if (!reader.take(';')) return std::nullopt;
    reader.skipSpace();
    if (reader.atEnd() || reader.peek(';')) continue;  // an empty parameter, as in "text/json;"
    if (reader.token().empty()) return std::nullopt;
    reader.skipSpace();  // servers write "charset = utf-8" too
    if (!reader.take('=')) return std::nullopt;
    reader.skipSpace();
    const bool value = reader.peek('"') ? reader.quotedString() : !reader.token().empty();
    if (!value) return std::nullopt;
  }
  return media_type;
}

bool isJsonMediaType(const MediaType& media_type) {
  const std::string_view subtype = media_type.subtype;
  if (subtype == "json") return media_type.type == "application" || media_type.type == "text";
  return subtype.size() >= 5 && subtype.substr(subtype.size() - 5) == "+json";
}

}  // namespace tokbell
