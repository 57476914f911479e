// Host, port and path come from the build's address itself, so a packager's own endpoint is what is served.
#include "tests/shell/support/update_endpoint.h"

#include <glib.h>

#include <stdexcept>

#include "tokbell/web_addresses.h"

namespace tbtest {

UpdateEndpoint::UpdateEndpoint(const std::filesystem::path& folder, const std::string& version) {
  g_autoptr(GUri) endpoint = g_uri_parse(tokbell::kUpdateEndpointUrl, G_URI_FLAGS_NONE, nullptr);
  if (endpoint == nullptr) {
    error_ = std::string("the build's update endpoint is no address: ") + tokbell::kUpdateEndpointUrl;
    return;
  }
  const std::string host = g_uri_get_host(endpoint);
  // Failures thrown while making the certificate, network or server end up in `error_`, so a test
  // reads them through started() and error().
  try {
    const tokbell::testing::Certificate certificate =
        tokbell::testing::makeCertificate(folder, "endpoint", host);
    // The network comes first because the server runs inside it. The certificate is made for the
    // same host that the network maps, and it replaces the trust file there, so the program's own
    // checks pass.
    network_ = std::make_unique<PrivateNetwork>(PrivateNetwork::Options{
        .hosts = {host}, .replaced = {{tokbell::testing::systemTrustFile(), certificate.cert}}});
    if (!network_->started()) {
      error_ = network_->error();
      return;
    }
    tokbell::testing::ScriptedHttpsServer::Options options;
    options.routes[g_uri_get_path(endpoint)] = {
        {"headers", tokbell::testing::headerList({{"Content-Type", "application/json"}})},
        {"body", nlohmann::json{{"version", version}}.dump()}};
    // GLib gives -1 when the address names no port, which selects 443; an address with :8443 is
    // served on 8443.
    options.port = g_uri_get_port(endpoint) > 0 ? g_uri_get_port(endpoint) : 443;
    // A borrowed pointer: `network_` is declared before `server_`, so it is destroyed after it.
    options.network = network_.get();
    server_ = std::make_unique<tokbell::testing::ScriptedHttpsServer>(folder, certificate, options);
  } catch (const std::exception& failure) {
    error_ = failure.what();
  }
}

// Empty when the constructor failed before the server was made.
std::vector<nlohmann::json> UpdateEndpoint::requests() const {
  return server_ ? server_->requests() : std::vector<nlohmann::json>{};
}

}  // namespace tbtest
