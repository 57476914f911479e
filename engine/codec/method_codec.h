// The one codec on every channel: method calls and replies as compact JSON text.
//   call:  {"method": "<name>", "args": <any>}
//   reply: {"result": <any>} or {"error": "<text>"}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/codec/json_reader.h"

namespace tb::codec {

struct MethodCall {
  std::string method;
  nlohmann::json args;
};

struct Reply {
  bool ok = false;
  nlohmann::json result;  // when ok
  std::string error;      // when not ok
};

// Text from the system (an error message, a path) need not be UTF-8; it is sent with U+FFFD in place of
// what is not, rather than thrown out of the channel.
inline std::string encoded(const nlohmann::json& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline std::string encodeCall(const MethodCall& call) {
  return encoded({{"method", call.method}, {"args", call.args}});
}

inline std::optional<MethodCall> decodeCall(std::string_view bytes) {
  JsonRead read = readJson(bytes);
  if (!read.document) return std::nullopt;
  nlohmann::json& json = *read.document;
  if (!json.is_object() || !json.contains("method") || !json["method"].is_string()) return std::nullopt;
  return MethodCall{json["method"].get<std::string>(), json.value("args", nlohmann::json())};
}

inline std::string encodeSuccess(const nlohmann::json& result) {
  return encoded({{"result", result}});
}

inline std::string encodeError(std::string_view message) {
  return encoded({{"error", std::string(message)}});
}

inline std::optional<Reply> decodeReply(std::string_view bytes) {
  JsonRead read = readJson(bytes);
  if (!read.document || !read.document->is_object()) return std::nullopt;
  nlohmann::json& json = *read.document;
  if (json.contains("error") && json["error"].is_string())
    return Reply{false, {}, json["error"].get<std::string>()};
  if (json.contains("result")) return Reply{true, json["result"], {}};
  return std::nullopt;
}

}  // namespace tb::codec
