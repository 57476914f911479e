// Starts the script with python3 and openssl from PATH; both come from Debian (scripts/bootstrap.sh).
#include "tests/plugins/http/scripted_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/command.h"

namespace tokbell::testing {

Certificate makeCertificate(const std::filesystem::path& folder, const std::string& name) {
  Certificate made{folder / (name + ".crt"), folder / (name + ".key")};
  const std::vector<std::string> command{"openssl",
                                         "req",
                                         "-x509",
                                         "-newkey",
                                         "ec",
                                         "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1",
                                         "-nodes",
                                         "-days",
                                         "2",
                                         "-subj",
                                         "/CN=127.0.0.1",
                                         "-addext",
                                         "subjectAltName=IP:127.0.0.1",
                                         "-keyout",
                                         made.key.string(),
                                         "-out",
                                         made.cert.string()};
  const tbtest::CommandResult run = tbtest::runCommand(command);
  if (run.status != 0) throw std::runtime_error("openssl failed: " + run.errors);
  return made;
}

ScriptedHttpsServer::ScriptedHttpsServer(const std::filesystem::path& folder, const Certificate& certificate,
                                         const Options& options)
    : log_(folder / "requests.jsonl"), tls_(options.tls) {
  const std::filesystem::path routes = folder / "routes.json";
  std::ofstream(routes) << options.routes.dump();
  std::ofstream(log_).flush();

  tbtest::ChildProcess::Options child;
  child.argv = {"python3",
                std::string(TOKBELL_NET_TEST_DIR) + "/scripted_https_server.py",
                "--cert",
                certificate.cert.string(),
                "--key",
                certificate.key.string(),
                "--routes",
                routes.string(),
                "--log",
                log_.string(),
                "--handshake-delay",
                std::to_string(options.handshake_delay_seconds)};
  if (!options.tls) child.argv.push_back("--plain");
  child.output_dir = folder;
  // Servers may share a folder; their output must not.
  static int started = 0;
  child.name = "https-server-" + std::to_string(++started);
  process_ = std::make_unique<tbtest::ChildProcess>(std::move(child));
  if (!process_->started())
    throw std::runtime_error("cannot start the test server: " + process_->startError());

  // The script prints "port N" once it listens.
  std::string line;
  const bool listening = process_->waitWhileRunning([&] {
    const std::string printed = process_->standardOutput();
    const auto end = printed.find('\n');
    line = end == std::string::npos ? "" : printed.substr(0, end);  // a whole line, never half a number
    return line.rfind("port ", 0) == 0;
  });
  if (!listening) throw std::runtime_error("the test server did not start: " + process_->standardError());
  port_ = std::stoi(line.substr(5));
}

std::string ScriptedHttpsServer::url(const std::string& path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<nlohmann::json> ScriptedHttpsServer::requests(std::size_t skip) const {
  std::vector<nlohmann::json> served;
  std::ifstream log(log_);
  for (std::string line; std::getline(log, line);) {
    if (skip > 0)
      --skip;
    else
      served.push_back(nlohmann::json::parse(line));
  }
  return served;
}

nlohmann::json headerList(std::initializer_list<std::pair<std::string, std::string>> headers) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : headers) list.push_back(nlohmann::json::array({name, value}));
  return list;
}

void ignoreProxies() {
  for (const char* proxy :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(proxy);
}

int unusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  return bound ? ntohs(address.sin_port) : 0;
}

}  // namespace tokbell::testing
