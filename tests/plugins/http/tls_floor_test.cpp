// The client's TLS floor, tested where the system's OpenSSL policy would let older versions through.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

#include "plugins/http/library/http_client.h"
#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/future_wait.h"
#include "tests/support/temp_dir.h"
#include "toolkit/testing/glib_loop.h"

namespace tokbell {
namespace {

// Set before the first request opens libcurl (and with it OpenSSL, which reads its policy once), and
// inherited by the servers the tests start.
class LegacyTlsPolicy : public ::testing::Environment {
 public:
  void SetUp() override { g_setenv("OPENSSL_CONF", TOKBELL_NET_TEST_DIR "/legacy_tls_openssl.cnf", TRUE); }
};
[[maybe_unused]] ::testing::Environment* const kLegacyTlsPolicy =
    ::testing::AddGlobalTestEnvironment(new LegacyTlsPolicy);

// Checks that servers that speak at most TLS 1.0 or 1.1 are refused and a TLS 1.2 one is answered.
TEST(TlsFloor, RefusesTlsOlderThan12) {
  testing::ignoreProxies();
  tk::GLibLoop loop;
  tk::installUiLoop(&loop);
  tbtest::TempDir folder;
  const testing::Certificate certificate = testing::makeCertificate(folder.path(), "server");
  struct Case {
    const char* newest_tls;
    bool answered;
  };
  for (const Case& c : {Case{"TLSv1", false}, Case{"TLSv1_1", false}, Case{"TLSv1_2", true}}) {
    SCOPED_TRACE(c.newest_tls);
    const testing::ScriptedHttpsServer server(
        folder.path(), certificate,
        testing::ScriptedHttpsServer::Options{.routes = {{"/ten", {{"body", "0123456789"}}}},
                                              .newest_tls = c.newest_tls});
    HttpRequestOptions options;
    options.url = server.url("/ten");
    options.ca_file = certificate.cert;
    const HttpCall call = HttpClient(options).get();
    const auto response = tbtest::waitFor(call.response());
    ASSERT_TRUE(response.has_value()) << "never answered";
    EXPECT_EQ(response->ok(), c.answered)
        << (response->ok() ? response->value().body : response->error().message);
    if (!response->ok()) {
      EXPECT_NE(response->error().message.find("protocol version"), std::string::npos)
          << response->error().message;
    }
  }
  tk::installUiLoop(nullptr);
}

}  // namespace
}  // namespace tokbell
