#include "engine/codec/json_reader.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/method_codec.h"

namespace {

using nlohmann::json;
using tb::codec::kMaxJsonDepth;
using tb::codec::readJson;

std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

// Checks that every well-formed document within the limit reads as nlohmann's own parser reads it.
TEST(JsonReader, ReadsDocumentsAsTheLibraryDoes) {
  for (const std::string& text : std::vector<std::string>{
           R"({"version":"1.2.0","list":[1,-2,3.5,true,false,null,"x"],"nested":{"a":{"b":[]}}})",
           R"([18446744073709551615,-9223372036854775808,1e-400,-0,1E2,0.5e+3,10.00])",
           R"({"k":1,"k":{"k":2}})",  // duplicate keys: the last wins
           "\xEF\xBB\xBF{\"bom\":true}",
           R"("\u202e\u0000\ud83d\ude00")",
           "  42  ",
           nestedArrays(kMaxJsonDepth),
           nestedObjects(kMaxJsonDepth),
           R"({"a":[{"b":[{"c":[]}]}],"d":{}})",
       }) {
    SCOPED_TRACE(text.substr(0, 80));
    const auto read = readJson(text);
    ASSERT_TRUE(read.document) << read.error;
    EXPECT_EQ(*read.document, json::parse(text));
  }
}

// Checks that hostile documents are failures with a reason instead of an exception, an abort or a
// stack overflow.
TEST(JsonReader, RefusesHostileDocumentsWithAReason) {
  struct Case {
    std::string text;
    std::string reason;  // a part of the error
  };
  for (const Case& c : {
           Case{R"({"version":1e400})", "number overflow"},
           Case{R"([-1e400])", "number overflow"},
           Case{nestedArrays(kMaxJsonDepth + 1), "deeper than 512"},
           Case{nestedObjects(kMaxJsonDepth + 1), "deeper than 512"},
           Case{nestedArrays(100000), "deeper than 512"},
           Case{std::string(100000, '['), "deeper than 512"},
           Case{"{\"v\":\"\xFF\"}", "UTF-8"},
           Case{"{\"v\":\"\xC0\xAF\"}", "UTF-8"},
           Case{R"(["\ud800"])", "surrogate"},
           Case{R"({"version":)", "syntax error"},
           Case{R"({"a":1} x)", "syntax error"},
           Case{"", "syntax error"},
           // The parser quotes the unterminated string in its message.
           Case{"[\"" + std::string(100000, 'x'), "syntax error"},
           Case{"[\"" + std::string(100000, '\xE4'), "UTF-8"},
       }) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const auto read = readJson(c.text);
    EXPECT_FALSE(read.document);
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    EXPECT_LE(read.error.size(), 210u) << "a reason, not the document";
  }
}

// Checks that an ordered document keeps its members as written, and meets the same limits.
TEST(JsonReader, ReadsOrderedDocuments) {
  const std::string text = R"({"z":1,"a":{"y":[2],"b":null},"m":"x","z":3})";
  const auto read = readJson<nlohmann::ordered_json>(text);
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(read.document->dump(), nlohmann::ordered_json::parse(text).dump());
  EXPECT_EQ(read.document->dump(), R"({"z":3,"a":{"y":[2],"b":null},"m":"x"})");

  for (const std::string& hostile : {std::string(R"({"a":1,"b":1e400})"), nestedObjects(kMaxJsonDepth + 1)}) {
    const auto refused = readJson<nlohmann::ordered_json>(hostile);
    EXPECT_FALSE(refused.document);
    EXPECT_FALSE(refused.error.empty());
  }
}

// Checks that a shortened reason never ends inside a character, whichever byte the limit falls on.
TEST(JsonReader, ShortensAReasonOnACharacterBoundary) {
  for (std::size_t lead = 0; lead < 3; ++lead) {
    std::string text = "[\"" + std::string(lead, 'x');
    for (int i = 0; i < 1000; ++i) text += "\xE2\x80\x94";  // an em dash, three bytes
    const auto read = readJson(text);
    ASSERT_FALSE(read.document);
    EXPECT_TRUE(g_utf8_validate(read.error.data(), static_cast<gssize>(read.error.size()), nullptr))
        << read.error;
    EXPECT_LE(read.error.size(), 210u);
  }
}

// Checks that both halves of a channel drop a message they cannot read safely and keep the ones they can.
TEST(MethodCodec, DecodesOnlyMessagesWithinTheLimits) {
  const std::string deep = nestedArrays(100000);
  const std::string limit = nestedArrays(kMaxJsonDepth - 1);
  EXPECT_FALSE(tb::codec::decodeCall(R"({"method":"play","args":)" + deep + "}"));
  EXPECT_FALSE(tb::codec::decodeCall(R"({"method":"play","args":1e400})"));
  EXPECT_FALSE(tb::codec::decodeReply(R"({"result":)" + deep + "}"));
  EXPECT_FALSE(tb::codec::decodeReply(R"({"result":-1e400})"));

  const auto call = tb::codec::decodeCall(R"({"method":"play","args":)" + limit + "}");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "play");
  EXPECT_EQ(call->args, json::parse(limit));
  const auto reply = tb::codec::decodeReply(R"({"result":)" + limit + "}");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->result, json::parse(limit));
}

// Checks that a message with text that is not UTF-8 is sent with U+FFFD in its place instead of throwing.
TEST(MethodCodec, EncodesTextThatIsNotUtf8WithReplacements) {
  const auto error = tb::codec::decodeReply(tb::codec::encodeError("cannot open /music/\xFF.mp3"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error, "cannot open /music/\uFFFD.mp3");
  const auto call = tb::codec::decodeCall(tb::codec::encodeCall({"open", json{{"url", "\xC0\xAF"}}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args["url"], "\uFFFD\uFFFD");
  const auto result = tb::codec::decodeReply(tb::codec::encodeSuccess(json::array({"\xE4\xB8"})));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, json::array({"\uFFFD"}));
}

}  // namespace
