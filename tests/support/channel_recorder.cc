/*
 * Attaches a static callback with the recorder's own address as user data, so the recorder must
 * stay alive and in place while messages can arrive. Each message is decoded, stored and then
 * answered.
 */
#include "tests/support/channel_recorder.h"

#include <gtest/gtest.h>

#include "engine/codec/channel_reply.h"

namespace tbtest {

void ChannelRecorder::attach(TbMessenger* messenger, const std::string& channel) {
  tb_messenger_set_message_handler_on_channel(messenger, channel.c_str(), &ChannelRecorder::handle, this,
                                              nullptr);
}

void ChannelRecorder::handle(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                             gpointer data) {
  auto* self = static_cast<ChannelRecorder*>(data);
  const auto call = tb::codec::takeCall(messenger, message, response, "malformed call");
  // Nothing is sent on this path, because takeCall was already given the response and the error
  // text.
  if (!call) {
    gsize size = 0;
    const auto* bytes = message ? static_cast<const char*>(g_bytes_get_data(message, &size)) : nullptr;
    ADD_FAILURE() << "a call that does not decode: " << std::string(bytes ? bytes : "", size);
    return;
  }
  self->calls.push_back(*call);
  // A method without its own entry in replies gets the shared default.
  const auto told = self->replies.find(call->method);
  tb::codec::sendReply(messenger, response, told == self->replies.end() ? self->reply : told->second);
}

}  // namespace tbtest
