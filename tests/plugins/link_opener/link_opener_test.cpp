#include "plugins/link_opener/library/link_opener.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/codec/method_codec.h"
#include "plugins/link_opener/protocol/link_opener_protocol.h"
#include "tests/support/channel_recorder.h"
#include "toolkit/testing/headless_host.h"

namespace tokbell {
namespace {

using nlohmann::json;

class LinkOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_.attach(host_.messenger(), link_opener::kChannel);
    recorder_.reply = tb::codec::encodeSuccess(true);
    LinkOpener::registerWith();
  }

  // The outcome of one openLink, once the loop has run.
  std::optional<tk::Result<bool>> open(const std::string& url) {
    std::optional<tk::Result<bool>> outcome;
    LinkOpener::openLink(url).listen([&](const tk::Result<bool>& r) { outcome = r; });
    host_.loop().runPending();
    return outcome;
  }

  tk::testing::HeadlessHost host_;
  tbtest::ChannelRecorder recorder_;
};

// Checks that the address reaches the plugin as one openLink call, and only as a later event.
TEST_F(LinkOpenerTest, SendsTheAddressToThePlugin) {
  std::optional<tk::Result<bool>> outcome;
  LinkOpener::openLink("https://tokbell.example.com/").listen([&](const tk::Result<bool>& r) {
    outcome = r;
  });
  EXPECT_TRUE(recorder_.calls.empty()) << "never inside the call";
  host_.loop().runPending();
  ASSERT_EQ(recorder_.calls.size(), 1u);
  EXPECT_EQ(recorder_.calls[0].method, "openLink");
  EXPECT_EQ(recorder_.calls[0].args, (json{{"url", "https://tokbell.example.com/"}}));
  ASSERT_TRUE(outcome && outcome->ok());
  EXPECT_TRUE(outcome->value());
}

// Checks how each answer of the plugin comes back to the caller.
TEST_F(LinkOpenerTest, ReportsThePluginsAnswer) {
  struct Case {
    std::string reply;
    std::optional<bool> opened;  // nullopt: a failure
  };
  for (const Case& c :
       {Case{tb::codec::encodeSuccess(true), true}, Case{tb::codec::encodeSuccess(false), false},
        Case{tb::codec::encodeSuccess("yes"), false}, Case{tb::codec::encodeError("refused"), {}}}) {
    SCOPED_TRACE(c.reply);
    recorder_.reply = c.reply;
    const auto outcome = open("https://tokbell.example.com/");
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->ok(), c.opened.has_value());
    if (c.opened) {
      EXPECT_EQ(outcome->value(), *c.opened);
    }
  }
}

// Checks that only http and https addresses with a host go out; everything else fails here.
TEST_F(LinkOpenerTest, SendsOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool web;
  };
  for (const Case& c :
       {Case{"https://tokbell.example.com/", true}, Case{"http://author.example.org", true},
        Case{"HTTPS://TOKBELL.EXAMPLE.COM/A?b=1#c", true}, Case{"https://127.0.0.1:8443/x", true},
        Case{"https://[::1]/", true}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
        Case{"mailto:someone@example.org", false}, Case{"ftp://example.org/file", false},
        Case{"tokbell://open", false}, Case{"https://", false}, Case{"https:///path", false},
        Case{"//tokbell.example.com/", false}, Case{"tokbell.example.com", false}, Case{"", false},
        Case{"https://tokbell.example.com/a b", false},
        Case{"https://tokbell.example.com/\n--flag", false}}) {
    SCOPED_TRACE(c.url);
    recorder_.calls.clear();
    const auto outcome = open(c.url);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ok(), c.web);
    EXPECT_EQ(recorder_.calls.size(), c.web ? 1u : 0u);
  }
}

// Checks that presses are not merged: each call opens the page again.
TEST_F(LinkOpenerTest, EveryCallOpensAgain) {
  LinkOpener::openLink("https://tokbell.example.com/");
  LinkOpener::openLink("https://tokbell.example.com/");
  host_.loop().runPending();
  EXPECT_EQ(recorder_.calls.size(), 2u);
}

}  // namespace
}  // namespace tokbell
