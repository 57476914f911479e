// Input: one byte of mode, then the bytes a server answers every request with. A server thread on a
// loopback socket reads each request and writes them; with mode 'K' it then keeps the connection open
// (the client's time-outs must end the transfer), otherwise it closes its side. The real client reads the
// answer through libcurl's callbacks; whatever comes of it goes on to the update check's reading, the
// version the prompt shows and the line a failure prints.
//
// Checked, by properties of their own rather than the code's: every transfer ends; a response is never an
// interim one, its Content-Type is a trimmed single line found in what the server sent, its body within the
// cap; what is printed or shown is UTF-8 within its limit, with no control, no forced line break and no
// bidirectional formatting.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <fribidi.h>
#include <glib.h>

#include "app/util/printable_line.h"
#include "app/util/shown_version.h"
#include "app/util/upgrade_util.h"
#include "plugins/http/library/http_client.h"
#include "toolkit/testing/glib_loop.h"

namespace {

constexpr std::size_t kBodyLimit = 1000;

// Answers every connection with the current input, one connection after another.
class RawServer {
 public:
  RawServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  int port() const { return port_; }

  void answerWith(std::string bytes, bool keep_open) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(bytes);
    keep_open_ = keep_open;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string answer;
      bool keep_open = false;
      {
        std::lock_guard lock(mutex_);
        answer = answer_;
        keep_open = keep_open_;
      }
      // The request first, or closing with it unread would reset the connection under the answer.
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t wrote = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      if (!keep_open) shutdown(connection, SHUT_WR);
      while (read(connection, buffer, sizeof buffer) > 0) {
      }
      close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
  bool keep_open_ = false;
};

bool hasTroublesomeCharacter(std::string_view text) {
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    if (g_unichar_iscntrl(c)) return true;
    switch (g_unichar_break_type(c)) {
      case G_UNICODE_BREAK_MANDATORY:
      case G_UNICODE_BREAK_CARRIAGE_RETURN:
      case G_UNICODE_BREAK_LINE_FEED:
      case G_UNICODE_BREAK_NEXT_LINE:
        return true;
      default:
        break;
    }
    const FriBidiCharType bidi = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_EXPLICIT(bidi) || FRIBIDI_IS_ISOLATE(bidi)) return true;
  }
  return false;
}

void checkText(std::string_view text, std::size_t limit) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) std::abort();
  if (static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size()))) > limit + 1)
    std::abort();
  if (hasTroublesomeCharacter(text)) std::abort();
}

void checkResponse(const tokbell::HttpResponse& response, std::string_view sent) {
  if (response.status >= 100 && response.status <= 199) std::abort();
  if (response.body.size() > kBodyLimit) std::abort();
  if (const auto& type = response.content_type) {
    if (type->find_first_of("\r\n") != std::string::npos) std::abort();
    if (!type->empty() &&
        (type->front() == ' ' || type->front() == '\t' || type->back() == ' ' || type->back() == '\t'))
      std::abort();
    // As the server sent it, save that a bare CR may be read as a space (RFC 9112, 2.2).
    std::string as_read(sent);
    std::replace(as_read.begin(), as_read.end(), '\r', ' ');
    if (as_read.find(*type) == std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RawServer* const server = [] {
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      g_unsetenv(proxy);
    return new RawServer;
  }();
  static tk::GLibLoop* const loop = [] {
    auto* made = new tk::GLibLoop;
    tk::installUiLoop(made);
    // A periodic wake-up, so that waiting for an outcome that never comes still gives up.
    g_timeout_add(
        100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    return made;
  }();
  (void)loop;

  if (size == 0) return 0;
  const bool keep_open = data[0] == 'K';
  const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  server->answerWith(answer, keep_open);

  tokbell::HttpRequestOptions options;
  options.url = "http://127.0.0.1:" + std::to_string(server->port()) + "/config.json";
  options.max_redirects = 2;
  options.body_limit = kBodyLimit;
  // Short where the server keeps still, so the time-outs are reached; otherwise it always closes.
  options.send_timeout = keep_open ? std::chrono::milliseconds(30) : std::chrono::seconds(5);
  options.receive_timeout = keep_open ? std::chrono::milliseconds(30) : std::chrono::seconds(5);

  std::optional<tk::Result<tokbell::HttpResponse>> outcome;
  {
    const tokbell::HttpCall call = tokbell::HttpClient(options).get();
    call.response().listen([&outcome](const tk::Result<tokbell::HttpResponse>& result) { outcome = result; });
    const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!outcome && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, TRUE);
  }
  if (!outcome) std::abort();  // a transfer that never ends

  tk::Result<std::string> version = tk::Error{""};
  if (outcome->ok()) {
    checkResponse(outcome->value(), answer);
    version = tokbell::UpgradeUtil::latestVersionFrom(outcome->value());
  } else {
    version = outcome->error();
  }
  if (version.ok()) {
    checkText(tokbell::shownVersion(version.value()), tokbell::kShownVersionLength);
  } else {
    checkText(tokbell::printableLine(version.error().message), tokbell::kPrintableLineLength);
  }
  return 0;
}
