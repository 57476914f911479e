// The native plugins' side of a channel: takes the call out of a message and answers it through the
// messenger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/method_codec.h"
#include "tokbell_engine/tb_messenger.h"

namespace tb::codec {

// Answers `response` (transfer full) with an encoded reply.
inline void sendReply(TbMessenger* messenger, TbMessageResponse* response, std::string_view encoded) {
  g_autoptr(GBytes) bytes = g_bytes_new(encoded.data(), encoded.size());
  tb_messenger_send_response(messenger, response, bytes);
}

inline void sendSuccess(TbMessenger* messenger, TbMessageResponse* response, const nlohmann::json& result) {
  sendReply(messenger, response, encodeSuccess(result));
}

inline void sendError(TbMessenger* messenger, TbMessageResponse* response, std::string_view message) {
  sendReply(messenger, response, encodeError(message));
}

// The call `message` carries. One that does not decode is answered at once with `malformed` as its error,
// so the handler only returns.
inline std::optional<MethodCall> takeCall(TbMessenger* messenger, GBytes* message,
                                          TbMessageResponse* response, std::string_view malformed) {
  gsize size = 0;
  const auto* data = message ? static_cast<const char*>(g_bytes_get_data(message, &size)) : nullptr;
  auto call = decodeCall(std::string_view(data ? data : "", data ? size : 0));
  if (!call) sendError(messenger, response, malformed);
  return call;
}

}  // namespace tb::codec
