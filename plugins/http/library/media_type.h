// Media types as a Content-Type header gives them, and which of them name JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tokbell {

struct MediaType {
  std::string type;     // lower case
  std::string subtype;  // lower case
};

// "type/subtype" with optional "; name=value" parameters (tokens or quoted strings); nullopt when the text
// is not a media type. Parameters are checked but not kept.
std::optional<MediaType> parseMediaType(std::string_view text);

// application/json, text/json, or any */*+json.
bool isJsonMediaType(const MediaType& media_type);

}  // namespace tokbell
