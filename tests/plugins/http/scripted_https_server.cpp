// Starts the script with python3 and openssl from PATH; both come from Debian (scripts/bootstrap.sh).
#include "tests/plugins/http/scripted_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "plugins/http/library/curl_handles.h"
#include "tests/support/command.h"

namespace tokbell::testing {

// Writes a self-signed certificate and its unencrypted key (-nodes) into the folder, valid for two
// days, so make it anew in each run. The same name in the same folder replaces the earlier pair.
// Throws when openssl fails.
Certificate makeCertificate(const std::filesystem::path& folder, const std::string& name,
                            const std::string& host) {
  Certificate made{folder / (name + ".crt"), folder / (name + ".key")};
  // Large enough for either address family; only inet_pton's verdict is used, not the parsed
  // bytes.
  in6_addr address{};
  const bool numeric =
      inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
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
                                         "/CN=" + host,
                                         "-addext",
                                         std::string("subjectAltName=") + (numeric ? "IP:" : "DNS:") + host,
                                         "-keyout",
                                         made.key.string(),
                                         "-out",
                                         made.cert.string()};
  const tbtest::CommandResult run = tbtest::runCommand(command);
  if (run.status != 0) throw std::runtime_error("openssl failed: " + run.errors);
  return made;
}

// Asks libcurl itself for its default CA file, so the answer fits the library in use on this
// machine. Throws when there is no libcurl, no handle or no such file.
std::filesystem::path systemTrustFile() {
  const tokbell::CurlApi* curl = tokbell::curlApi();
  const tokbell::CurlEasy easy(curl ? curl->easy_init() : nullptr);
  char* file = nullptr;
  if (!easy || curl->easy_getinfo(easy.get(), CURLINFO_CAINFO, &file) != CURLE_OK || file == nullptr)
    throw std::runtime_error("libcurl names no trust store file");
  return file;
}

namespace {

// Starts the script with `arguments` (inside `network`, if any) and waits until it listens; gives the process
// and its port.
std::pair<std::unique_ptr<tbtest::ChildProcess>, int> startScript(
    const std::filesystem::path& folder, std::vector<std::string> arguments,
    const tbtest::PrivateNetwork* network = nullptr) {
  tbtest::ChildProcess::Options child;
  child.argv = {"python3", std::string(TOKBELL_NET_TEST_DIR) + "/scripted_https_server.py"};
  child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
  // Wraps the finished command line, so it has to come after the script's arguments are appended.
  if (network) child.argv = network->inside(child.argv);
  child.output_dir = folder;
  // Servers may share a folder; their output must not.
  static int started = 0;
  child.name = "https-server-" + std::to_string(++started);
  auto process = std::make_unique<tbtest::ChildProcess>(std::move(child));
  if (!process->started()) throw std::runtime_error("cannot start the test server: " + process->startError());

  // The script prints "port N" once it listens.
  std::string line;
  // Each check reads the whole output again and keeps its first line; the prefix must stand at
  // position 0. `line` lives outside the lambda because the port is taken from it afterwards.
  const bool listening = process->waitWhileRunning([&] {
    const std::string printed = process->standardOutput();
    const auto end = printed.find('\n');
    line = end == std::string::npos ? "" : printed.substr(0, end);  // a whole line, never half a number
    return line.rfind("port ", 0) == 0;
  });
  if (!listening) throw std::runtime_error("the test server did not start: " + process->standardError());
  // Skips the five characters of "port ": "port 8443" gives 8443.
  const int port = std::stoi(line.substr(5));
  return {std::move(process), port};
}

// Reads the log from its start on each call, so callers get everything logged so far. A file that
// cannot be opened gives an empty list, while a whole line that is not JSON throws.
std::vector<nlohmann::json> logLines(const std::filesystem::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream log(path);
  for (std::string line; std::getline(log, line);) {
    // The script may be writing the last line right now: only whole lines count.
    if (!log.eof()) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

}  // namespace

ScriptedHttpsServer::ScriptedHttpsServer(const std::filesystem::path& folder, const Certificate& certificate,
                                         const Options& options)
    : log_(folder / "requests.jsonl"), tls_(options.tls) {
  const std::filesystem::path routes = folder / "routes.json";
  // The temporary stream closes at the end of this statement, so the routes are completely on disk
  // before the script is started.
  std::ofstream(routes) << options.routes.dump();
  // Empties a log left in the folder earlier, so requests() counts from this server's start.
  std::ofstream(log_).flush();

  std::vector<std::string> arguments{"--cert",
                                     certificate.cert.string(),
                                     "--key",
                                     certificate.key.string(),
                                     "--routes",
                                     routes.string(),
                                     "--log",
                                     log_.string(),
                                     "--handshake-delay",
                                     std::to_string(options.handshake_delay_seconds)};
  // Optional settings are passed only when set. With port 0 no port is named, and the one in use
  // is learned from the script's output.
  if (!options.tls) arguments.push_back("--plain");
  if (options.newest_tls) arguments.insert(arguments.end(), {"--newest-tls", options.newest_tls});
  if (options.port != 0) arguments.insert(arguments.end(), {"--port", std::to_string(options.port)});
  std::tie(process_, port_) = startScript(folder, std::move(arguments), options.network);
}

// The path must bring its own leading slash. The host is fixed, so a client that checks names
// needs a certificate made for 127.0.0.1.
std::string ScriptedHttpsServer::url(const std::string& path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<nlohmann::json> ScriptedHttpsServer::requests(std::size_t skip) const {
  std::vector<nlohmann::json> served = logLines(log_);
  // A caller can pass the count it has already seen to get only newer requests. The clamp keeps
  // the range valid: skipping 5 of 3 entries gives an empty list.
  served.erase(served.begin(), served.begin() + static_cast<std::ptrdiff_t>(std::min(skip, served.size())));
  return served;
}

StalledProxy::StalledProxy(const std::filesystem::path& folder) : log_(folder / "proxy.jsonl") {
  std::ofstream(log_).flush();
  std::tie(process_, port_) = startScript(folder, {"--stalled-proxy", "--log", log_.string()});
}

// Counts connections ever opened, so the number does not fall when one closes.
int StalledProxy::openedConnections() const {
  int opened = 0;
  for (const auto& entry : logLines(log_)) opened += entry.contains("opened") ? 1 : 0;
  return opened;
}

// An entry without "opened" counts as a close: two opened and one closed give 1 here, but 2 from
// openedConnections().
int StalledProxy::heldConnections() const {
  int held = 0;
  for (const auto& entry : logLines(log_)) held += entry.contains("opened") ? 1 : -1;
  return held;
}

// A list of pairs, not an object, keeps the order and lets a name repeat, as two Content-Type
// headers do. Starting from array() makes an empty list dump as [] and not null.
nlohmann::json headerList(std::initializer_list<std::pair<std::string, std::string>> headers) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : headers) list.push_back(nlohmann::json::array({name, value}));
  return list;
}

// Changes the environment of the whole process, where libcurl looks for proxies. Call it before
// other threads start, since unsetenv() must not run while another thread reads the environment.
void ignoreProxies() {
  for (const char* proxy :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(proxy);
}

// Binding to port 0 makes the kernel pick a free port, which getsockname() then reads back. The
// socket never listens and is closed before returning, so the port is not held for the caller.
// Gives 0 when a step fails, including socket(), whose -1 makes bind() fail.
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
