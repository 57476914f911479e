// Calls go out through the host's messenger; replies come back as later tasks.
#include "toolkit/host/method_channel.h"

#include <string_view>

#include "engine/codec/method_codec.h"
#include "engine/fence/fenced.h"
#include "toolkit/host/host.h"

namespace tk {

namespace {

// Sends a method call as encoded bytes and settles its future when the host calls back with the
// reply. A heap-held PendingCall carries the promise and the channel name through the host's
// untyped data pointer: invoke() creates it and replyArrived() frees it.
struct PendingCall {
  Promise<nlohmann::json> promise;
  std::string channel;
};

void replyArrived(const uint8_t* bytes, size_t size, void* data) {
  // Takes ownership back, so every return below frees the call; a second callback with the same
  // pointer would touch freed memory.
  const std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  tb::fenced("take a plugin's reply", [&] {
    if (!bytes) return call->promise.fail(Error{"no plugin answers channel " + call->channel});
    auto reply = tb::codec::decodeReply(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!reply) return call->promise.fail(Error{"malformed reply on channel " + call->channel});
    if (!reply->ok) return call->promise.fail(Error{reply->error});
    call->promise.resolve(std::move(reply->result));
  });
}

}  // namespace

Future<nlohmann::json> MethodChannel::invoke(const std::string& method, nlohmann::json args) const {
  auto call = std::make_unique<PendingCall>(PendingCall{{}, name_});
  // Taken while this function still owns the call, since release() below gives it away.
  Future<nlohmann::json> result = call->promise.future();
  const std::string message = tb::codec::encodeCall({method, std::move(args)});
  host().send_message(host().host, name_.c_str(), reinterpret_cast<const uint8_t*>(message.data()),
                      message.size(), replyArrived, call.release());
  return result;
}

}  // namespace tk
