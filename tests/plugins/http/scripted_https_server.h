// A real HTTPS server on 127.0.0.1 for tests: scripted_https_server.py with a certificate made at test time
// (or, when asked, the same server over plain http), and the same script as a proxy that stalls every
// tunnel it lets through.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/private_network.h"

namespace tokbell::testing {

struct Certificate {
  std::filesystem::path cert;  // also the CA file that trusts it: it is self-signed
  std::filesystem::path key;
};

// A self-signed certificate for `host` (an IP address or a name), made with openssl into `folder` under
// `name`.
Certificate makeCertificate(const std::filesystem::path& folder, const std::string& name,
                            const std::string& host = "127.0.0.1");

// The file of trusted certificates that libcurl, as the program opens it, reads by default: the system's
// trust store.
std::filesystem::path systemTrustFile();

class ScriptedHttpsServer {
 public:
  struct Options {
    nlohmann::json routes = nlohmann::json::object();  // path -> scripted response (see the script)
    double handshake_delay_seconds = 0;
    bool tls = true;  // false: plain http, for the cleartext end of a redirect
    // The newest TLS version spoken ("TLSv1", "TLSv1_1", ...), older ones allowed; null: the usual ones.
    const char* newest_tls = nullptr;
    int port = 0;  // 0: a free one
    // Where the server runs: the test's own network (null), or a private one, where it may take any port.
    const tbtest::PrivateNetwork* network = nullptr;
  };

  // Starts the server and waits until it listens; `folder` holds its routes, request log and output.
  ScriptedHttpsServer(const std::filesystem::path& folder, const Certificate& certificate,
                      const Options& options);

  int port() const { return port_; }
  pid_t pid() const { return process_->pid(); }
  std::string url(const std::string& path) const;
  // The requests served so far, one JSON object each: method, path, headers, client_port; `skip` leaves out
  // the first ones (those of earlier tests sharing the server).
  std::vector<nlohmann::json> requests(std::size_t skip = 0) const;

 private:
  std::filesystem::path log_;
  bool tls_ = true;
  std::unique_ptr<tbtest::ChildProcess> process_;
  int port_ = 0;
};

// A proxy on 127.0.0.1 that answers every CONNECT and then stays silent: a TLS handshake through it never
// ends. It counts the connections it holds, as a server would see a client's leak.
class StalledProxy {
 public:
  explicit StalledProxy(const std::filesystem::path& folder);

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Connections opened and not yet closed by the client.
  int heldConnections() const;
  // Connections opened so far.
  int openedConnections() const;

 private:
  std::filesystem::path log_;
  std::unique_ptr<tbtest::ChildProcess> process_;
  int port_ = 0;
};

// A route's "headers": a list of pairs, so a name may repeat and the order stays as written.
nlohmann::json headerList(std::initializer_list<std::pair<std::string, std::string>> headers);

// Clears this process's proxy variables, so a client under test goes straight to the loopback server
// whatever the machine's settings say.
void ignoreProxies();

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int unusedPort();

}  // namespace tokbell::testing
