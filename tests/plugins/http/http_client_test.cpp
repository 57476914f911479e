#include "plugins/http/library/http_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/future_wait.h"
#include "tests/support/temp_dir.h"
#include "toolkit/testing/glib_loop.h"

namespace tokbell {
namespace {

using nlohmann::json;

// The client's own contract, below the update check's reading of it.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ignoreProxies();
    folder_ = std::make_unique<tbtest::TempDir>();
    certificate_ = testing::makeCertificate(folder_->path(), "server");
    const json routes = {
        {"/ten", {{"body", "0123456789"}}},
        {"/eleven", {{"body", "0123456789A"}}},
        {"/two_types",
         {{"headers",
           testing::headerList({{"Content-Type", "application/json"}, {"Content-Type", "text/plain"}})},
          {"body", "{}"}}},
        {"/padded_type",
         {{"headers", testing::headerList({{"Content-Type", "  text/json ; charset=utf-8  "}})},
          {"body", "{}"}}},
        {"/typed_redirect",
         {{"status", 302},
          {"headers", testing::headerList({{"Location", "/untyped"}, {"Content-Type", "text/html"}})},
          {"body", "<a href=/untyped>moved</a>"}}},
        {"/untyped", {{"body", "plain"}}},
    };
    server_ = std::make_unique<testing::ScriptedHttpsServer>(
        folder_->path(), certificate_, testing::ScriptedHttpsServer::Options{.routes = routes});
  }
  static void TearDownTestSuite() {
    server_.reset();
    folder_.reset();
  }
  void SetUp() override { tk::installUiLoop(&loop_); }
  void TearDown() override { tk::installUiLoop(nullptr); }

  static HttpRequestOptions request(const std::string& path) {
    HttpRequestOptions options;
    options.url = server_->url(path);
    options.ca_file = certificate_.cert;
    return options;
  }

  static tk::Result<HttpResponse> fetch(const HttpRequestOptions& options) {
    auto outcome = tbtest::waitFor(HttpClient(options).get());
    if (!outcome) return tk::Error{"never answered"};
    return *outcome;
  }

  inline static std::unique_ptr<tbtest::TempDir> folder_;
  inline static testing::Certificate certificate_;
  inline static std::unique_ptr<testing::ScriptedHttpsServer> server_;
  tk::GLibLoop loop_;
};

// Checks that any final status is a response for the caller to judge, with its body.
TEST_F(HttpClientTest, ErrorStatusIsAResponse) {
  const auto response = fetch(request("/nowhere"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response.value().status, 404);
  EXPECT_EQ(response.value().body, "no such route");
  EXPECT_EQ(response.value().content_type, "text/plain");
}

// Checks that the body cap admits a body of exactly the cap and refuses one byte more.
TEST_F(HttpClientTest, BodyCapIsInclusive) {
  HttpRequestOptions options = request("/ten");
  options.body_limit = 10;
  const auto at_cap = fetch(options);
  ASSERT_TRUE(at_cap.ok()) << at_cap.error().message;
  EXPECT_EQ(at_cap.value().body, "0123456789");

  options.url = server_->url("/eleven");
  const auto over_cap = fetch(options);
  ASSERT_FALSE(over_cap.ok());
  EXPECT_NE(over_cap.error().message.find("larger than 10 bytes"), std::string::npos)
      << over_cap.error().message;
}

// Checks which Content-Type the response carries: the first one, trimmed, and only the final response's.
TEST_F(HttpClientTest, ContentTypeIsTheFinalResponsesFirst) {
  struct Case {
    const char* path = nullptr;
    std::optional<std::string> expected;
  };
  for (const Case& c :
       {Case{"/two_types", "application/json"}, Case{"/padded_type", "text/json ; charset=utf-8"},
        Case{"/typed_redirect", std::nullopt}}) {
    SCOPED_TRACE(c.path);
    const auto response = fetch(request(c.path));
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response.value().status, 200);
    EXPECT_EQ(response.value().content_type, c.expected);
  }
}

// Checks that redirects are followed to the limit given, and one more is a failure.
TEST_F(HttpClientTest, RedirectLimitIsAnOption) {
  HttpRequestOptions options = request("/typed_redirect");
  options.max_redirects = 0;
  const auto refused = fetch(options);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("redirects"), std::string::npos) << refused.error().message;
  options.max_redirects = 1;
  const auto followed = fetch(options);
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed.value().body, "plain");
}

// Checks that a request made over plain http may move up to https; the way down is the update check's test.
TEST_F(HttpClientTest, RedirectFromHttpToHttpsIsFollowed) {
  tbtest::TempDir folder;
  const json up = {{"status", 301}, {"headers", testing::headerList({{"Location", server_->url("/ten")}})}};
  testing::ScriptedHttpsServer cleartext(
      folder.path(), certificate_,
      testing::ScriptedHttpsServer::Options{.routes = json{{"/up", up}}, .tls = false});
  HttpRequestOptions options = request("/up");
  options.url = cleartext.url("/up");
  const auto response = fetch(options);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response.value().body, "0123456789");
}

// Checks that a dropped client does not cancel its request: the transfer runs to its end.
TEST_F(HttpClientTest, TransferOutlivesItsClient) {
  tk::Future<HttpResponse> pending = [] { return HttpClient(request("/ten")).get(); }();
  const auto response = tbtest::waitFor(pending);
  ASSERT_TRUE(response && response->ok());
  EXPECT_EQ(response->value().body, "0123456789");
}

// Checks that an address libcurl cannot use fails the future instead of asserting or hanging.
TEST_F(HttpClientTest, UnusableAddressFails) {
  for (const char* url : {"", "ftp://127.0.0.1/x", "https://"}) {
    SCOPED_TRACE(url);
    HttpRequestOptions options;
    options.url = url;
    const auto response = fetch(options);
    EXPECT_FALSE(response.ok());
  }
}

}  // namespace
}  // namespace tokbell
