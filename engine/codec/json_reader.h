// JSON from outside the process, read so that no document can abort the program or exhaust its stack.
//
//  [x] nesting limited to kMaxJsonDepth levels while parsing, so copying, dumping and destroying the
//      document later stay bounded too
//  [x] every failure (syntax, invalid UTF-8, numbers beyond a double, too deep) is a value, never an
//      exception
//  [x] duplicate keys: the last one wins, as in nlohmann's own parser
//  [x] any document type of nlohmann's: json (sorted members) or ordered_json (members as written)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::codec {

// Far beyond any document we read; low enough that recursing over a document cannot overflow a stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

template <class Json>
struct BasicJsonRead {
  std::optional<Json> document;  // when read
  std::string error;             // when not: what went wrong, for a diagnostic
};
using JsonRead = BasicJsonRead<nlohmann::json>;

namespace detail {

// Builds the document like nlohmann's DOM parser, but refuses to open a container beyond the limit.
template <class Json>
class BoundedDocumentBuilder final : public nlohmann::json_sax<Json> {
 public:
  using json = Json;
  using typename nlohmann::json_sax<Json>::number_integer_t;
  using typename nlohmann::json_sax<Json>::number_unsigned_t;
  using typename nlohmann::json_sax<Json>::number_float_t;
  using typename nlohmann::json_sax<Json>::string_t;
  using typename nlohmann::json_sax<Json>::binary_t;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    return false;
  }

  json& document() { return document_; }
  const std::string& error() const { return error_; }

 private:
  bool put(json value) {
    place(std::move(value));
    return true;
  }

  json* place(json value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    // Only the innermost open container grows, so the pointers on open_ stay valid.
    json& slot = container[key_];
    slot = std::move(value);
    return &slot;
  }

  bool open(json container) {
    if (open_.size() >= kMaxJsonDepth) {
      error_ = "the document is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json document_;
  std::vector<json*> open_;
  std::string key_;
  std::string error_;
};

// The parser quotes the token it stopped at, which can be a whole unterminated string.
inline std::string shortReason(std::string reason) {
  constexpr std::size_t kLimit = 200;
  if (reason.size() <= kLimit) return reason;
  std::size_t cut = kLimit;
  while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  reason.resize(cut);
  return reason + "...";
}

}  // namespace detail

template <class Json = nlohmann::json>
BasicJsonRead<Json> readJson(std::string_view text) {
  detail::BoundedDocumentBuilder<Json> builder;
  try {
    if (Json::sax_parse(text, &builder)) return {std::move(builder.document()), {}};
  } catch (const nlohmann::detail::exception& error) {
    return {std::nullopt, detail::shortReason(error.what())};
  }
  return {std::nullopt, detail::shortReason(builder.error())};
}

}  // namespace tb::codec
