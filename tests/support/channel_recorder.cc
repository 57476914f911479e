#include "tests/support/channel_recorder.h"

#include <gtest/gtest.h>

namespace tbtest {

void ChannelRecorder::attach(TbMessenger* messenger, const std::string& channel) {
  tb_messenger_set_message_handler_on_channel(messenger, channel.c_str(), &ChannelRecorder::handle, this,
                                              nullptr);
}

void ChannelRecorder::handle(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                             gpointer data) {
  auto* self = static_cast<ChannelRecorder*>(data);
  gsize size = 0;
  const auto call = tb::codec::decodeCall({static_cast<const char*>(g_bytes_get_data(message, &size)), size});
  std::string answer;
  if (!call) {
    ADD_FAILURE() << "a call that does not decode: "
                  << std::string(static_cast<const char*>(g_bytes_get_data(message, nullptr)), size);
    answer = tb::codec::encodeError("malformed call");
  } else {
    self->calls.push_back(*call);
    const auto told = self->replies.find(call->method);
    answer = told == self->replies.end() ? self->reply : told->second;
  }
  g_autoptr(GBytes) bytes = g_bytes_new(answer.data(), answer.size());
  tb_messenger_send_response(messenger, response, bytes);
}

}  // namespace tbtest
