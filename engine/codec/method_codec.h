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

inline std::string encodeCall(const MethodCall& call) {
  return nlohmann::json{{"method", call.method}, {"args", call.args}}.dump();
}

inline std::optional<MethodCall> decodeCall(std::string_view bytes) {
  JsonRead read = readJson(bytes);
  if (!read.document) return std::nullopt;
  nlohmann::json& json = *read.document;
  if (!json.is_object() || !json.contains("method") || !json["method"].is_string()) return std::nullopt;
  return MethodCall{json["method"].get<std::string>(), json.value("args", nlohmann::json())};
}

inline std::string encodeSuccess(const nlohmann::json& result) {
  return nlohmann::json{{"result", result}}.dump();
}

inline std::string encodeError(std::string_view message) {
  return nlohmann::json{{"error", std::string(message)}}.dump();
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
