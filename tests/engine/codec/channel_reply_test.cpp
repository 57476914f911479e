#include "engine/codec/channel_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/loop/ui_loop.h"
#include "toolkit/testing/headless_host.h"

namespace {

// A plugin handler written with the helpers: answers "echo" with its arguments, any other method with an
// error.
void echo_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response, gpointer) {
  const auto call = tb::codec::takeCall(messenger, message, response, "malformed test call");
  if (!call) return;
  if (call->method != "echo")
    return tb::codec::sendError(messenger, response, "unknown method " + call->method);
  tb::codec::sendSuccess(messenger, response, call->args);
}

// Sends raw bytes on the channel as the library would and returns the decoded answer, once delivered.
std::optional<tb::codec::Reply> exchange(tk::testing::HeadlessHost& host, const std::string& bytes) {
  std::optional<std::string> answer;
  g_autoptr(GBytes) message = g_bytes_new(bytes.data(), bytes.size());
  tb_testing_messenger_send(
      host.messenger(), "test/echo", message,
      [](const uint8_t* reply, size_t size, void* out) {
        auto& text = *static_cast<std::optional<std::string>*>(out);
        text = reply ? std::string(reinterpret_cast<const char*>(reply), size) : "(no handler)";
      },
      &answer);
  host.loop().runPending();
  EXPECT_TRUE(answer.has_value()) << "every call is answered once";
  return answer ? tb::codec::decodeReply(*answer) : std::nullopt;
}

TEST(ChannelReply, AnswersEachCallOnce) {
  tk::testing::HeadlessHost host;
  tb_messenger_set_message_handler_on_channel(host.messenger(), "test/echo", echo_cb, nullptr, nullptr);

  struct Case {
    std::string sent;
    bool ok;
    std::string answer;  // the result as JSON, or the error text
  };
  const std::vector<Case> cases = {
      {tb::codec::encodeCall({"echo", {{"n", 1}}}), true, "{\"n\":1}"},
      {tb::codec::encodeCall({"echo", nullptr}), true, "null"},
      {tb::codec::encodeCall({"other", nullptr}), false, "unknown method other"},
      // What does not decode as a call gets the handler's own reason, and the handler goes no further.
      {"", false, "malformed test call"},
      {"{\"method\": 3}", false, "malformed test call"},
      {"[\"echo\"]", false, "malformed test call"},
      {"{\"method\": \"echo\"", false, "malformed test call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    const auto reply = exchange(host, c.sent);
    ASSERT_TRUE(reply.has_value()) << "the answer decodes as a reply";
    EXPECT_EQ(reply->ok, c.ok);
    EXPECT_EQ(reply->ok ? reply->result.dump() : reply->error, c.answer);
  }
  tb_messenger_set_message_handler_on_channel(host.messenger(), "test/echo", nullptr, nullptr, nullptr);
}

// A handler whose body fails the way the method names, behind the handler fence.
void failing_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response, gpointer) {
  tb::codec::fencedHandler("answer a test call", messenger, response, [&] {
    const auto call = tb::codec::takeCall(messenger, message, response, "malformed test call");
    if (!call) return;
    if (call->method == "answer then throw") tb::codec::sendSuccess(messenger, response, "answered");
    if (call->method == "hand on then throw") {
      // Whoever took the call over answers it later, as a player that finished loading would.
      tk::uiLoop().post([messenger, response] { tb::codec::sendSuccess(messenger, response, "later"); });
      tb::codec::answerLater(response);
    }
    throw std::runtime_error("the body failed");
  });
}

// Checks that a handler body that throws leaves one line on standard error and the call answered exactly
// once: by the fence when the body had not answered, by the body or by whoever it handed the call to
// otherwise.
TEST(ChannelReply, AThrowingHandlerLeavesOneLineAndOneAnswer) {
  tk::testing::HeadlessHost host;
  tb_messenger_set_message_handler_on_channel(host.messenger(), "test/echo", failing_cb, nullptr, nullptr);

  struct Case {
    std::string method;
    bool ok = false;
    std::string answer;  // the result as JSON, or the error text
  };
  const std::vector<Case> cases = {
      {"throw", false, "cannot answer a test call"},
      {"answer then throw", true, "\"answered\""},
      {"hand on then throw", true, "\"later\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::string sent = tb::codec::encodeCall({c.method, nullptr});
    ::testing::internal::CaptureStderr();
    const auto reply = exchange(host, sent);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tokbell: cannot answer a test call: the body failed\n");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->ok, c.ok);
    EXPECT_EQ(reply->ok ? reply->result.dump() : reply->error, c.answer);
  }
  tb_messenger_set_message_handler_on_channel(host.messenger(), "test/echo", nullptr, nullptr, nullptr);
}

}  // namespace
