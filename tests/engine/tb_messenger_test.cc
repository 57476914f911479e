#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/method_codec.h"
#include "toolkit/binding/method_channel.h"
#include "toolkit/testing/headless_host.h"

namespace {

struct Recorder {
  std::vector<std::string> calls;
};

// Answers every call with its own method name, or an error for "fail".
void echo_handler_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                     gpointer user_data) {
  auto* recorder = static_cast<Recorder*>(user_data);
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
  auto call = tb::codec::decodeCall(std::string_view(data, size));
  ASSERT_TRUE(call.has_value());
  recorder->calls.push_back(call->method + " " + call->args.dump());
  const std::string reply =
      call->method == "fail" ? tb::codec::encodeError("refused") : tb::codec::encodeSuccess(call->method);
  g_autoptr(GBytes) bytes = g_bytes_new(reply.data(), reply.size());
  tb_messenger_send_response(messenger, response, bytes);
}

// Checks that a call reaches its channel's handler only as a later event, and the reply comes back in order.
TEST(Messenger, DeliversCallsAndRepliesAsynchronouslyInOrder) {
  tk::testing::HeadlessHost host;
  Recorder recorder;
  tb_messenger_set_message_handler_on_channel(host.messenger(), "test/echo", echo_handler_cb, &recorder,
                                              nullptr);

  tk::MethodChannel channel("test/echo");
  std::vector<std::string> replies;
  auto record = [&](const tk::Result<nlohmann::json>& r) {
    replies.push_back(r.ok() ? r.value().get<std::string>() : "error: " + r.error().message);
  };
  channel.invoke("first", {{"n", 1}}).listen(record);
  channel.invoke("fail").listen(record);
  channel.invoke("third").listen(record);
  EXPECT_TRUE(recorder.calls.empty()) << "never delivered inside the sending call";

  host.loop().runPending();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"first {\"n\":1}", "fail null", "third null"}));
  EXPECT_EQ(replies, (std::vector<std::string>{"first", "error: refused", "third"}));
}

// Checks that a channel nobody handles fails the call instead of leaving it pending.
TEST(Messenger, UnhandledChannelFailsTheCall) {
  tk::testing::HeadlessHost host;
  std::string outcome = "pending";
  tk::MethodChannel("nobody/home").invoke("ping").listen([&](const tk::Result<nlohmann::json>& r) {
    outcome = r.ok() ? "ok" : r.error().message;
  });
  host.loop().runPending();
  EXPECT_EQ(outcome, "no plugin answers channel nobody/home");
}

}  // namespace
