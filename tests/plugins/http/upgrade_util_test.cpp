#include "app/util/upgrade_util.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/future_wait.h"
#include "tests/support/process_usage.h"
#include "tests/support/temp_dir.h"
#include "tokbell/web_addresses.h"
#include "toolkit/testing/glib_loop.h"

namespace tokbell {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using tbtest::TempDir;
using testing::Certificate;
using testing::ScriptedHttpsServer;

constexpr std::size_t kBodyCap = std::size_t{1} << 20;

enum class Trust { testCertificate, systemStore, otherCertificate };

struct UpdateCase {
  std::string name;  // the route is served at "/<name>"
  json route;
  std::string expected;
  // A part of the one line the check prints; empty when it must print nothing.
  std::string diagnostic;
  Trust trust = Trust::testCertificate;
  // Short only where the case is about the time-out; generous elsewhere, so a busy machine does not matter.
  tk::Duration receive_timeout = seconds(20);
};

json served(const std::string& content_type, const std::string& body) {
  return {{"headers", testing::headerList({{"Content-Type", content_type}})}, {"body", body}};
}

json with(json route, const json& extra) {
  route.update(extra);
  return route;
}

// A JSON document of exactly `size` bytes whose version is 1.2.0.
json paddedDocument(std::size_t size) {
  const std::string head = R"({"version":"1.2.0","pad":")";
  const std::string tail = R"("})";
  return {{"headers", testing::headerList({{"Content-Type", "application/json"}})},
          {"body_parts",
           json::array({json::array({head, 1}), json::array({"x", size - head.size() - tail.size()}),
                        json::array({tail, 1})})}};
}

// A JSON-labelled body made of [text, count] parts, each text repeated count times.
json jsonParts(const std::vector<std::pair<std::string, std::size_t>>& parts) {
  json list = json::array();
  for (const auto& [text, count] : parts) list.push_back(json::array({text, count}));
  return {{"headers", testing::headerList({{"Content-Type", "application/json"}})}, {"body_parts", list}};
}

const json kGood = served("application/json", R"({"version":"1.2.0"})");

const std::vector<UpdateCase>& updateCases() {
  static const std::vector<UpdateCase> cases = {
      {"plain", kGood, "1.2.0", ""},
      {"leading_v", served("application/json", R"({"version":"v1.2.0"})"), "1.2.0", ""},
      {"every_v_removed", served("application/json", R"({"version":"1.0-dev"})"), "1.0-de", ""},
      {"capital_v_stays", served("application/json", R"({"version":"V2"})"), "V2", ""},
      {"only_vs", served("application/json", R"({"version":"vv"})"), "", ""},
      {"integer", served("application/json", R"({"version":3})"), "3", ""},
      {"decimal", served("application/json", R"({"version":1.5})"), "1.5", ""},
      {"empty_text", served("application/json", R"({"version":""})"), "", ""},
      {"charset_parameter", served("application/json; charset=utf-8", R"({"version":"1.2.0"})"), "1.2.0", ""},
      {"upper_case_type", served("APPLICATION/JSON", R"({"version":"1.2.0"})"), "1.2.0", ""},
      {"text_json", served("text/json", R"({"version":"1.2.0"})"), "1.2.0", ""},
      {"suffix_json", served("application/vnd.tokbell+json", R"({"version":"1.2.0"})"), "1.2.0", ""},
      {"charset_ignored", served("application/json; charset=iso-8859-1", "{\"version\":\"1.\xC3\xA9\"}"),
       "1.\xC3\xA9", ""},
      {"text_plain", served("text/plain", R"({"version":"1.2.0"})"), "", "not a JSON object"},
      {"no_content_type", {{"body", R"({"version":"1.2.0"})"}}, "", "not a JSON object"},
      {"unparsable_content_type", served("application/", R"({"version":"1.2.0"})"), "", "not a media type"},
      // What the server sends reaches the terminal escaped and cut, never as it came.
      {"terminal_controls_in_content_type", served("\x1B]0;owned\x07\x1B[2J\xC2\x9B", "{}"), "",
       "\\x1B]0;owned\\x07\\x1B[2J\\x9B"},
      {"huge_content_type", served(std::string(90 * 1024, '/'), "{}"), "", "not a media type: \"///"},
      {"empty_body", served("application/json", ""), "", "not a JSON object"},
      {"invalid_json", served("application/json", R"({"version":)"), "", "not valid JSON"},
      {"json_array", served("application/json", R"(["1.2.0"])"), "", "not a JSON object"},
      {"no_version", served("application/json", R"({"latest":"1.2.0"})"), "", "no \"version\""},
      {"invalid_utf8",
       {{"headers", testing::headerList({{"Content-Type", "application/json"}})},
        {"body_hex", "7b2276657273696f6e223a22312eff32227d"}},  // {"version":"1.\xFF2"}
       "1.\xEF\xBF\xBD"
       "2",
       ""},
      // Hostile documents: each one is a failed check with one line, never an abort or a stack overflow.
      {"number_beyond_a_double", served("application/json", R"({"version":1e400})"), "", "number overflow"},
      {"member_beyond_a_double", served("application/json", R"({"version":"1.2.0","size":-1e400})"), "",
       "number overflow"},
      {"nested_100k_deep", jsonParts({{"[", 100000}, {"]", 100000}}), "", "deeper than 512"},
      {"version_nested_100k_deep", jsonParts({{R"({"version":)", 1}, {"{\"a\":", 100000}, {"}", 100001}}), "",
       "deeper than 512"},
      {"unclosed_100k_deep", jsonParts({{"[", 100000}}), "", "deeper than 512"},
      {"byte_order_mark", served("application/json", "\xEF\xBB\xBF{\"version\":\"1.2.0\"}"), "1.2.0", ""},
      {"duplicate_version", served("application/json", R"({"version":"1.0.0","version":"1.2.0"})"), "1.2.0",
       ""},
      // The check gives the text whole; the prompt is what shortens it for showing.
      {"huge_version", jsonParts({{R"({"version":")", 1}, {"9", 1000000}, {R"("})", 1}}),
       std::string(1000000, '9'), ""},
      {"huge_unclosed_string", jsonParts({{R"({"version":")", 1}, {"9", 1000000}}), "", "not valid JSON"},
      {"not_found", with(kGood, {{"status", 404}}), "", "status 404"},
      {"server_error", with(kGood, {{"status", 500}}), "", "status 500"},
      {"moved", {{"status", 301}, {"headers", testing::headerList({{"Location", "/plain"}})}}, "1.2.0", ""},
      {"five_redirects", {{"redirect_chain", 5}, {"redirect_target", "/plain"}}, "1.2.0", ""},
      {"six_redirects", {{"redirect_chain", 6}, {"redirect_target", "/plain"}}, "", "redirects"},
      {"headers_too_late", with(kGood, {{"header_delay", 3600}}), "", "receive time-out: no response headers",
       Trust::testCertificate, seconds(1)},
      // Each line comes well within the time-out, the whole header block well after it.
      {"headers_trickling", with(kGood, {{"header_gap", 0.5}}), "", "receive time-out: no response headers",
       Trust::testCertificate, seconds(1)},
      // Interim responses come before the answer; their headers are not the answer's.
      {"interim_then_answer",
       with(kGood,
            {{"interim",
              json::array({json::array({100, json::array()}),
                           json::array({103, testing::headerList({{"Content-Type", "text/plain"},
                                                                  {"Link", "</x>; rel=preload"}})})})}}),
       "1.2.0", ""},
      // Each interim response comes well within the time-out, the answer never: they do not restart the wait.
      {"interim_forever",
       with(kGood, {{"interim", json::array({json::array({102, json::array()})})},
                    {"interim_gap", 0.25},
                    {"interim_forever", true}}),
       "", "receive time-out: no response headers", Trust::testCertificate, seconds(1)},
      {"body_stalls", with(kGood, {{"stall_after", 5}}), "", "receive time-out: no data",
       Trust::testCertificate, seconds(1)},
      // Each piece comes well within the time-out, the whole body well after it: the watch restarts.
      {"body_in_slow_pieces", with(kGood, {{"body_pieces", 19}, {"piece_gap", 0.15}}), "1.2.0", "",
       Trust::testCertificate, milliseconds(1500)},
      {"untrusted_certificate", kGood, "", "certificate", Trust::systemStore},
      {"other_certificate", kGood, "", "certificate", Trust::otherCertificate},
      {"body_at_cap", paddedDocument(kBodyCap), "1.2.0", ""},
      {"body_over_cap", paddedDocument(kBodyCap + 1), "", "larger than 1048576 bytes"},
  };
  return cases;
}

// One HTTPS server for the suite, serving every case's route; the UI loop is the real GLib loop.
class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ignoreProxies();
    folder_ = std::make_unique<TempDir>();
    test_certificate_ = testing::makeCertificate(folder_->path(), "server");
    other_certificate_ = testing::makeCertificate(folder_->path(), "other");
    json routes = json::object();
    for (const auto& check : updateCases()) routes["/" + check.name] = check.route;
    // A body that trickles on for minutes, each piece well within any time-out.
    routes["/drips"] = with(
        kGood,
        {{"body_parts", json::array({json::array({" ", 2000})})}, {"body_pieces", 2000}, {"piece_gap", 0.1}});
    server_ = std::make_unique<ScriptedHttpsServer>(folder_->path(), test_certificate_,
                                                    ScriptedHttpsServer::Options{.routes = routes});
  }
  static void TearDownTestSuite() {
    server_.reset();
    folder_.reset();
  }

  void SetUp() override {
    tk::installUiLoop(&loop_);
    saved_cout_ = std::cout.rdbuf(printed_.rdbuf());
  }
  void TearDown() override {
    std::cout.rdbuf(saved_cout_);
    UpgradeUtil::overrideRequestForTesting(std::nullopt);
    tk::installUiLoop(nullptr);
  }

  static HttpRequestOptions requestFor(const ScriptedHttpsServer& server, const std::string& path,
                                       Trust trust = Trust::testCertificate,
                                       tk::Duration receive_timeout = seconds(20)) {
    HttpRequestOptions request = UpgradeUtil::productRequest();
    request.url = server.url(path);
    request.receive_timeout = receive_timeout;
    if (trust == Trust::testCertificate) request.ca_file = test_certificate_.cert;
    if (trust == Trust::otherCertificate) request.ca_file = other_certificate_.cert;
    return request;
  }

  // Runs one check to its end and gives its answer.
  std::string check(const HttpRequestOptions& request) {
    UpgradeUtil::overrideRequestForTesting(request);
    const LatestVersionCheck update = UpgradeUtil::getLatestVersion();
    const auto answer = tbtest::waitFor(update.latest());
    if (!answer) {
      ADD_FAILURE() << "the check never answered";
      return "<none>";
    }
    EXPECT_TRUE(answer->ok()) << "the check never fails";
    return answer->ok() ? answer->value() : "<failed>";
  }

  std::string takePrinted() {
    std::string text = printed_.str();
    printed_.str("");
    return text;
  }

  inline static std::unique_ptr<TempDir> folder_;
  inline static Certificate test_certificate_;
  inline static Certificate other_certificate_;
  inline static std::unique_ptr<ScriptedHttpsServer> server_;
  tk::GLibLoop loop_;
  std::ostringstream printed_;
  std::streambuf* saved_cout_ = nullptr;
};

// What a terminal acts on rather than shows: ECMA-48's C0 and C1 controls and DEL, and any byte that is not
// UTF-8 (which a terminal may take for a C1 control).
void expectNoTerminalControls(const std::string& line) {
  ASSERT_TRUE(g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) << line.substr(0, 300);
  for (const char* at = line.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F))
        << "U+" << std::hex << c << " in: " << line.substr(0, 300);
  }
}

void PrintTo(const UpdateCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateCheckCases : public UpdateCheck, public ::testing::WithParamInterface<UpdateCase> {};

// Checks the answer and that a failure prints exactly one line naming it, and a success prints nothing.
TEST_P(UpdateCheckCases, AnswersAndPrints) {
  const UpdateCase& c = GetParam();
  EXPECT_EQ(check(requestFor(*server_, "/" + c.name, c.trust, c.receive_timeout)), c.expected);
  const std::string printed = takePrinted();
  if (c.diagnostic.empty()) {
    EXPECT_EQ(printed, "");
  } else {
    EXPECT_NE(printed.find(c.diagnostic), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
    EXPECT_LT(printed.size(), 1024u) << "a line, not the document: " << printed.substr(0, 300);
    expectNoTerminalControls(printed.substr(0, printed.size() - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoint, UpdateCheckCases, ::testing::ValuesIn(updateCases()),
                         [](const ::testing::TestParamInfo<UpdateCase>& tested) {
                           return tested.param.name;
                         });

// Checks that the product asks the build's endpoint with the given time-outs and limits.
TEST_F(UpdateCheck, ProductRequestUsesTheBuildsEndpointAndLimits) {
  const HttpRequestOptions request = UpgradeUtil::productRequest();
  EXPECT_EQ(request.url, kUpdateEndpointUrl);
  EXPECT_EQ(request.url.rfind("https://", 0), 0u);
  const std::string path = "/api/app/tokbell/config/config.json";
  EXPECT_EQ(request.url.substr(request.url.size() - path.size()), path);
  EXPECT_EQ(request.max_redirects, 5);
  EXPECT_EQ(request.send_timeout, seconds(30));
  EXPECT_EQ(request.receive_timeout, seconds(60));
  EXPECT_EQ(request.body_limit, kBodyCap);
  EXPECT_TRUE(request.ca_file.empty()) << "the product trusts the system's store";
}

// Checks that the request is a bare GET: the exact path, no body headers, nothing asking to close.
TEST_F(UpdateCheck, SendsABareGet) {
  const std::size_t earlier = server_->requests().size();
  ASSERT_EQ(check(requestFor(*server_, "/plain")), "1.2.0");
  const auto requests = server_->requests(earlier);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "GET");
  EXPECT_EQ(requests[0]["path"], "/plain");
  for (const auto& header : requests[0]["headers"]) {
    const std::string name = header[0].get<std::string>();
    const std::string value = header[1].get<std::string>();
    EXPECT_NE(g_ascii_strcasecmp(name.c_str(), "content-type"), 0);
    EXPECT_NE(g_ascii_strcasecmp(name.c_str(), "content-length"), 0);
    EXPECT_NE(g_ascii_strcasecmp(name.c_str(), "expect"), 0);
    if (g_ascii_strcasecmp(name.c_str(), "connection") == 0) {
      EXPECT_NE(g_ascii_strcasecmp(value.c_str(), "close"), 0);
    }
  }
}

// Checks that a redirect to the same host goes over the same, persistent connection.
TEST_F(UpdateCheck, FollowsARedirectOnTheSameConnection) {
  const std::size_t earlier = server_->requests().size();
  ASSERT_EQ(check(requestFor(*server_, "/moved")), "1.2.0");
  const auto requests = server_->requests(earlier);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["path"], "/moved");
  EXPECT_EQ(requests[1]["path"], "/plain");
  EXPECT_EQ(requests[0]["client_port"], requests[1]["client_port"]);
}

// Checks that a check made over https never follows a redirect to plain http, where anyone on the path
// could forge the answer: it fails with one line, and the cleartext server is never asked.
TEST_F(UpdateCheck, NeverFollowsARedirectToCleartext) {
  TempDir cleartext_folder;
  ScriptedHttpsServer cleartext(
      cleartext_folder.path(), test_certificate_,
      ScriptedHttpsServer::Options{.routes = json{{"/plain", kGood}}, .tls = false});
  TempDir secure_folder;
  const json to_cleartext = {{"status", 301},
                             {"headers", testing::headerList({{"Location", cleartext.url("/plain")}})}};
  ScriptedHttpsServer secure(secure_folder.path(), test_certificate_,
                             ScriptedHttpsServer::Options{.routes = json{{"/to_cleartext", to_cleartext}}});

  EXPECT_EQ(check(requestFor(secure, "/to_cleartext")), "");
  const std::string printed = takePrinted();
  EXPECT_NE(printed.find("\"http\""), std::string::npos) << "names the refused scheme: " << printed;
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
  EXPECT_EQ(secure.requests().size(), 1u);
  EXPECT_TRUE(cleartext.requests().empty());
}

// Checks that each call makes its own client: no connection carries over to the next call.
TEST_F(UpdateCheck, EachCallHasItsOwnConnection) {
  const std::size_t earlier = server_->requests().size();
  ASSERT_EQ(check(requestFor(*server_, "/plain")), "1.2.0");
  ASSERT_EQ(check(requestFor(*server_, "/plain")), "1.2.0");
  const auto requests = server_->requests(earlier);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0]["client_port"], requests[1]["client_port"]);
}

// Checks that the answer comes as a later event, never inside the call, so the UI thread never waits.
TEST_F(UpdateCheck, AnswersOnlyAfterTheCallHasReturned) {
  UpgradeUtil::overrideRequestForTesting(requestFor(*server_, "/plain"));
  const LatestVersionCheck update = UpgradeUtil::getLatestVersion();
  EXPECT_FALSE(update.latest().isReady());
  const auto answer = tbtest::waitFor(update.latest());
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(answer->value(), "1.2.0");
}

// Checks that a connection that cannot be made is one diagnostic and empty text.
TEST_F(UpdateCheck, RefusedConnectionGivesEmptyText) {
  HttpRequestOptions request = requestFor(*server_, "/plain");
  request.url = "https://127.0.0.1:" + std::to_string(testing::unusedPort()) + "/plain";
  EXPECT_EQ(check(request), "");
  const std::string printed = takePrinted();
  EXPECT_NE(printed.find("127.0.0.1"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
}

// Checks that a server that takes the connection and never answers the TLS handshake is timed out by the
// send time-out, which runs from the handshake's start until the request has gone out.
TEST_F(UpdateCheck, SendTimeOutCoversAStalledHandshake) {
  ScriptedHttpsServer stalled(
      folder_->path(), test_certificate_,
      ScriptedHttpsServer::Options{.routes = json{{"/plain", kGood}}, .handshake_delay_seconds = 3600});
  HttpRequestOptions request = requestFor(stalled, "/plain");
  request.send_timeout = seconds(1);
  EXPECT_EQ(check(request), "");
  const std::string printed = takePrinted();
  EXPECT_NE(printed.find("send time-out"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
}

// Checks that a check dropped while its server stalls (in the handshake, before the headers, between interim
// responses, in a dripping body) closes its connection at once, answers nothing and prints nothing.
TEST_F(UpdateCheck, DroppedCheckClosesItsConnectionAtOnce) {
  ScriptedHttpsServer silent(
      folder_->path(), test_certificate_,
      ScriptedHttpsServer::Options{.routes = json{{"/plain", kGood}}, .handshake_delay_seconds = 3600});
  struct Stall {
    const char* name;
    const ScriptedHttpsServer& server;
    std::string path;
  };
  for (const Stall& stall :
       {Stall{"handshake", silent, "/plain"}, Stall{"headers", *server_, "/headers_too_late"},
        Stall{"interim", *server_, "/interim_forever"}, Stall{"body", *server_, "/drips"}}) {
    SCOPED_TRACE(stall.name);
    const std::size_t earlier = stall.server.requests().size();
    UpgradeUtil::overrideRequestForTesting(requestFor(stall.server, stall.path));
    std::optional<LatestVersionCheck> update(UpgradeUtil::getLatestVersion());
    // Under way: connected, and past the handshake where the server lets it be.
    ASSERT_TRUE(tbtest::spinUntil([&] {
      return tbtest::connectionsTo(stall.server.port()) > 0 &&
             (&stall.server == &silent || stall.server.requests().size() > earlier);
    }));
    bool answered = false;
    update->latest().listen([&answered](const tk::Result<std::string>&) { answered = true; });
    update.reset();
    EXPECT_TRUE(tbtest::spinUntil([&] { return tbtest::connectionsTo(stall.server.port()) == 0; }))
        << "the connection stays open";
    EXPECT_FALSE(answered);
    EXPECT_EQ(takePrinted(), "");
  }
}

// Checks that the receive time-out does not run while connecting: a handshake far slower than the time-out
// still gets its answer, since the watch starts only once the request has gone out.
TEST_F(UpdateCheck, ReceiveWatchStartsOnceTheRequestIsSent) {
  ScriptedHttpsServer slow(
      folder_->path(), test_certificate_,
      ScriptedHttpsServer::Options{.routes = json{{"/plain", kGood}}, .handshake_delay_seconds = 4});
  EXPECT_EQ(check(requestFor(slow, "/plain", Trust::testCertificate, seconds(1))), "1.2.0");
  EXPECT_EQ(takePrinted(), "");
}

struct DocumentCase {
  std::string name;
  HttpResponse response;
  std::string expected;
  std::string failure;  // a part of the failure's text; empty: no failure
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
  *out << c.name;
}

class LatestVersionFrom : public ::testing::TestWithParam<DocumentCase> {};

// Checks the reading of a response on its own, for the documents no server case covers.
TEST_P(LatestVersionFrom, ReadsTheVersionMember) {
  const DocumentCase& c = GetParam();
  const tk::Result<std::string> version = UpgradeUtil::latestVersionFrom(c.response);
  if (c.failure.empty()) {
    ASSERT_TRUE(version.ok()) << version.error().message;
    EXPECT_EQ(version.value(), c.expected);
  } else {
    ASSERT_FALSE(version.ok()) << version.value();
    EXPECT_NE(version.error().message.find(c.failure), std::string::npos) << version.error().message;
  }
}

HttpResponse jsonResponse(const std::string& body, long status = 200) {
  return HttpResponse{status, "application/json", body};
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LatestVersionFrom,
    ::testing::Values(
        DocumentCase{"null_version", jsonResponse(R"({"version":null})"), "", "no \"version\""},
        DocumentCase{"true_version", jsonResponse(R"({"version":true})"), "", "neither text nor"},
        DocumentCase{"object_version", jsonResponse(R"({"version":{"v":1}})"), "", "neither text nor"},
        DocumentCase{"negative_number", jsonResponse(R"({"version":-2})"), "-2", ""},
        DocumentCase{"big_number", jsonResponse(R"({"version":18446744073709551615})"),
                     "18446744073709551615", ""},
        DocumentCase{"v_inside_words", jsonResponse(R"({"version":"vivid v2 rev"})"), "iid 2 re", ""},
        DocumentCase{"status_199", jsonResponse(R"({"version":"1"})", 199), "", "status 199"},
        DocumentCase{"status_299", jsonResponse(R"({"version":"1"})", 299), "1", ""},
        DocumentCase{"status_300", jsonResponse(R"({"version":"1"})", 300), "", "status 300"},
        DocumentCase{"huge_document_cut_in_message", jsonResponse("[\"" + std::string(5000, 'x') + "\"]"), "",
                     "..."}),
    [](const ::testing::TestParamInfo<DocumentCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace tokbell
