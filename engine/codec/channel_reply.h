// The native plugins' side of a channel: takes the call out of a message and answers it through the
// messenger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/method_codec.h"
#include "engine/fence/fenced.h"
#include "tokbell_engine/tb_messenger.h"

namespace tb::codec {

namespace detail {
// The call whose handler runs now, until the handler answers it or hands it on. Handlers run on the loop's
// one thread, one at a time.
inline TbMessageResponse* unanswered = nullptr;
inline void settled(TbMessageResponse* response) {
  if (unanswered == response) unanswered = nullptr;
}
}  // namespace detail

// Answers `response` (transfer full) with an encoded reply.
inline void sendReply(TbMessenger* messenger, TbMessageResponse* response, std::string_view encoded) {
  detail::settled(response);
  g_autoptr(GBytes) bytes = g_bytes_new(encoded.data(), encoded.size());
  tb_messenger_send_response(messenger, response, bytes);
}

inline void sendSuccess(TbMessenger* messenger, TbMessageResponse* response, const nlohmann::json& result) {
  sendReply(messenger, response, encodeSuccess(result));
}

inline void sendError(TbMessenger* messenger, TbMessageResponse* response, std::string_view message) {
  sendReply(messenger, response, encodeError(message));
}

// Tells the handler's fence that whoever now holds `response` answers it later, so that a throw after this
// point leaves the answer to them. Call it before handing the response on to anything that may keep it.
inline void answerLater(TbMessageResponse* response) {
  detail::settled(response);
}

// Runs a channel handler's `body` behind the fence: what it throws is one line on standard error,
// "tokbell: cannot <what>: <reason>", and, unless the body answered the call or handed it on, the call's
// answer is the error "cannot <what>".
template <class Body>
void fencedHandler(const char* what, TbMessenger* messenger, TbMessageResponse* response,
                   Body&& body) noexcept {
  detail::unanswered = response;
  const bool ran = tb::fenced(
      what,
      [&] {
        body();
        return true;
      },
      false);
  if (!ran && detail::unanswered == response) sendError(messenger, response, std::string("cannot ") + what);
  detail::unanswered = nullptr;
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
