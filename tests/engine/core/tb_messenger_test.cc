#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/method_codec.h"
#include "tests/support/channel_recorder.h"
#include "toolkit/host/method_channel.h"
#include "toolkit/testing/headless_host.h"

namespace {

// Checks that a call reaches its channel's handler only as a later event, and the reply comes back in order.
TEST(Messenger, DeliversCallsAndRepliesAsynchronouslyInOrder) {
  tk::testing::HeadlessHost host;
  // Answers each call with its own method name, or an error for "fail".
  tbtest::ChannelRecorder recorder;
  recorder.attach(host.messenger(), "test/echo");
  recorder.replies = {{"first", tb::codec::encodeSuccess("first")},
                      {"fail", tb::codec::encodeError("refused")},
                      {"third", tb::codec::encodeSuccess("third")}};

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
  std::vector<std::string> calls;
  for (const auto& call : recorder.calls) calls.push_back(call.method + " " + call.args.dump());
  EXPECT_EQ(calls, (std::vector<std::string>{"first {\"n\":1}", "fail null", "third null"}));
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
