// Starts the script with python3 and openssl from PATH; both come from Debian (scripts/bootstrap.sh).
#include "tests/plugins/http/scripted_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace tokbell::testing {

namespace {

void runOrThrow(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* errors = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                    nullptr, nullptr, &errors, &status, &error))
    throw std::runtime_error("cannot run " + command[0] + ": " + error->message);
  if (!g_spawn_check_wait_status(status, nullptr))
    throw std::runtime_error(command[0] + " failed: " + std::string(errors ? errors : ""));
}

// In the server, before exec: it dies with the test process, so a test that crashes leaves no server behind
// holding ctest's output pipe open.
void dieWithTest(gpointer test) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != GPOINTER_TO_INT(test)) _exit(127);  // the test was gone already
}

}  // namespace

Certificate makeCertificate(const std::filesystem::path& folder, const std::string& name) {
  Certificate made{folder / (name + ".crt"), folder / (name + ".key")};
  runOrThrow({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
              "-keyout", made.key.string(), "-out", made.cert.string()});
  return made;
}

ScriptedHttpsServer::ScriptedHttpsServer(const std::filesystem::path& folder, const Certificate& certificate,
                                         Options options)
    : log_(folder / "requests.jsonl"), tls_(options.tls) {
  const std::filesystem::path routes = folder / "routes.json";
  std::ofstream(routes) << options.routes.dump();
  std::ofstream(log_).flush();

  const std::string script = std::string(TOKBELL_NET_TEST_DIR) + "/scripted_https_server.py";
  std::vector<std::string> command{"python3",
                                   script,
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
  if (!options.tls) command.push_back("--plain");
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  gint out = -1;
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                dieWithTest, GINT_TO_POINTER(getpid()), &pid_, nullptr, &out, nullptr,
                                &error))
    throw std::runtime_error(std::string("cannot start the test server: ") + error->message);

  // The script prints "port N" once it listens; a blocking read is fine before the test begins.
  std::string line;
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') line += c;
  close(out);
  if (line.rfind("port ", 0) != 0) throw std::runtime_error("the test server did not start: '" + line + "'");
  port_ = std::stoi(line.substr(5));
}

ScriptedHttpsServer::~ScriptedHttpsServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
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

int unusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace tokbell::testing
