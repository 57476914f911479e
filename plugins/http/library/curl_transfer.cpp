// The request's life on the worker: libcurl moves it along, and our deadlines watch the phases that
// libcurl's time-outs cannot tell apart (the handshake and sending; waiting for headers; gaps in the body).
#include "plugins/http/library/curl_transfer.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tokbell {

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

// "HTTP/1.1 103 Early Hints": a status line of an interim response, which another response follows.
bool interimStatusLine(std::string_view line) {
  const auto space = line.find(' ');
  return space != std::string_view::npos && line.size() >= space + 4 && line[space + 1] == '1' &&
         g_ascii_isdigit(line[space + 2]) && g_ascii_isdigit(line[space + 3]);
}

std::string spoken(tk::Duration duration) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// An outcome on its way to the caller's main context.
struct Delivery {
  std::weak_ptr<CurlTransfer::Receiver> receiver;
  tk::Result<HttpResponse> outcome;
};

gboolean deliverOnCallerThread(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  if (const auto receiver = delivery->receiver.lock())
    receiver->promise.complete(std::move(delivery->outcome));
  return G_SOURCE_REMOVE;
}

}  // namespace

CurlTransfer::CurlTransfer(HttpRequestOptions options, const std::shared_ptr<Receiver>& receiver)
    : options_(std::move(options)),
      caller_context_(g_main_context_ref_thread_default()),
      receiver_(receiver) {}

CurlTransfer::~CurlTransfer() = default;

std::optional<std::string> CurlTransfer::configure() {
  share_.reset(curlApi()->share_init());
  easy_.reset(curlApi()->easy_init());
  if (!share_ || !easy_) return "libcurl has no handle to spare";
  curlApi()->share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curlApi()->share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);

  CURL* easy = easy_.get();
  CURLcode code = CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curlApi()->easy_setopt(easy, option, value);
  };
  set(CURLOPT_SHARE, share_.get());
  set(CURLOPT_URL, options_.url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // A request made over https never continues in cleartext, where anyone on the path could answer it.
  const bool secure = g_ascii_strncasecmp(options_.url.c_str(), "https:", 6) == 0;
  set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, options_.max_redirects);
  // libcurl always limits connecting (300 s unless told); the largest value it takes leaves it to the OS.
  set(CURLOPT_CONNECTTIMEOUT_MS, std::numeric_limits<long>::max());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Our own floor, whatever the system's TLS policy allows.
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!options_.ca_file.empty()) {
    set(CURLOPT_CAINFO, options_.ca_file.c_str());
    // Otherwise the system's certificate folder would still be trusted beside the given file.
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  } else {
    // The system's bundle alone, when libcurl knows one: a store read from one file is what the worker
    // keeps for later requests, where one that also reads a folder is read again each time.
    char* bundle = nullptr;
    if (curlApi()->easy_getinfo(easy, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle != nullptr)
      set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_ERRORBUFFER, error_buffer_);
  set(CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::onNewSocket);
  set(CURLOPT_SOCKOPTDATA, this);
  set(CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequestReady);
  set(CURLOPT_PREREQDATA, this);
  // The debug stream is the one place libcurl says that the handshake has begun and the request has gone
  // out.
  set(CURLOPT_DEBUGFUNCTION, &CurlTransfer::onDebug);
  set(CURLOPT_DEBUGDATA, this);
  set(CURLOPT_VERBOSE, 1L);
  set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  set(CURLOPT_WRITEDATA, this);
  if (code != CURLE_OK) return describe(code);
  return std::nullopt;
}

std::optional<CurlTransfer::Clock::time_point> CurlTransfer::nextDeadline() const {
  if (send_deadline_ && receive_deadline_) return std::min(*send_deadline_, *receive_deadline_);
  return send_deadline_ ? send_deadline_ : receive_deadline_;
}

std::optional<std::string> CurlTransfer::overdue(Clock::time_point now) const {
  if (send_deadline_ && now >= *send_deadline_)
    return "send time-out: the request was not sent within " + spoken(options_.send_timeout);
  if (receive_deadline_ && now >= *receive_deadline_) {
    if (phase_ == Phase::receivingBody)
      return "receive time-out: no data for " + spoken(options_.receive_timeout);
    return "receive time-out: no response headers within " + spoken(options_.receive_timeout);
  }
  return std::nullopt;
}

int CurlTransfer::onNewSocket(void* user, curl_socket_t, curlsocktype) {
  // A connection is being made (the first, or a redirect's to another host): until it stands, only the
  // operating system limits the wait.
  auto* self = static_cast<CurlTransfer*>(user);
  self->phase_ = Phase::connecting;
  self->send_deadline_.reset();
  self->receive_deadline_.reset();
  return CURL_SOCKOPT_OK;
}

int CurlTransfer::onRequestReady(void* user, char*, char*, int, int) {
  auto* self = static_cast<CurlTransfer*>(user);
  // After a handshake the watch is already running: one time-out covers setting up and sending.
  if (self->phase_ != Phase::handshaking) self->send_deadline_ = Clock::now() + self->options_.send_timeout;
  self->phase_ = Phase::sending;
  self->receive_deadline_.reset();
  return CURL_PREREQFUNC_OK;
}

int CurlTransfer::onDebug(CURL*, curl_infotype type, char*, size_t, void* user) {
  auto* self = static_cast<CurlTransfer*>(user);
  if (type == CURLINFO_SSL_DATA_OUT && self->phase_ == Phase::connecting) {
    // The handshake's first message: the connection stands, and a server that never answers it is timed
    // out like one that never takes the request.
    self->phase_ = Phase::handshaking;
    self->send_deadline_ = Clock::now() + self->options_.send_timeout;
    return 0;
  }
  if (type != CURLINFO_HEADER_OUT) return 0;
  // The request (a GET has no body) has gone out: from now on the answer's headers are awaited. A request
  // sent in pieces restarts the wait with each piece, so it counts from the last one.
  self->phase_ = Phase::awaitingHeaders;
  self->send_deadline_.reset();
  self->receive_deadline_ = Clock::now() + self->options_.receive_timeout;
  return 0;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<CurlTransfer*>(user);
  const std::string_view raw(data, size * count);
  const std::string_view line = trim(raw);
  if (raw.substr(0, 5) == "HTTP/") {
    // A new response (a redirect's target, or the final answer after an interim one): its headers count.
    self->content_type_.reset();
    self->phase_ = Phase::awaitingHeaders;
    self->interim_ = interimStatusLine(line);
  } else if (line.empty() && self->interim_) {
    // The end of an interim response: the real one is still awaited, within the same time.
    self->interim_ = false;
  } else if (line.empty() || self->phase_ == Phase::receivingBody) {
    // The header block is complete (or a trailer came after the body, which is data too): from here each
    // piece of data restarts the watch.
    self->phase_ = Phase::receivingBody;
    self->receive_deadline_ = Clock::now() + self->options_.receive_timeout;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Header lines do not extend the wait: the whole block must arrive in time.
    if (equalsIgnoringCase(trim(line.substr(0, colon)), "content-type") && !self->content_type_) {
      // A CR inside a line ends nothing: it stands for a space, as HTTP lets a recipient read it.
      std::string value(trim(line.substr(colon + 1)));
      std::replace(value.begin(), value.end(), '\r', ' ');
      self->content_type_ = std::move(value);
    }
  }
  return size * count;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<CurlTransfer*>(user);
  const size_t bytes = size * count;
  if (bytes > self->options_.body_limit - self->body_.size()) {
    self->abort_reason_ =
        "the response body is larger than " + std::to_string(self->options_.body_limit) + " bytes";
    return 0;  // libcurl stops the transfer
  }
  self->body_.append(data, bytes);
  self->receive_deadline_ = Clock::now() + self->options_.receive_timeout;
  return bytes;
}

void CurlTransfer::done(CURLM* multi, CURLcode code) {
  if (abort_reason_) return finish(multi, abort_reason_);
  if (code != CURLE_OK) return finish(multi, describe(code));
  finish(multi, std::nullopt);
}

void CurlTransfer::finish(CURLM* multi, std::optional<std::string> failure) {
  long status = 0;
  if (easy_) curlApi()->easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  release(multi);
  // A malformed answer can leave libcurl at an interim response, which is never the answer.
  if (!failure && status >= 100 && status <= 199)
    failure = "the answer ended after an interim response (status " + std::to_string(status) + ")";
  if (failure)
    deliver(tk::Error{"GET " + options_.url + " failed: " + *failure});
  else
    deliver(HttpResponse{status, std::move(content_type_), std::move(body_)});
}

void CurlTransfer::release(CURLM* multi) {
  send_deadline_.reset();
  receive_deadline_.reset();
  // A client per call: its connections close with its share, after the handle that used them.
  if (multi && easy_) curlApi()->multi_remove_handle(multi, easy_.get());
  easy_.reset();
  share_.reset();
}

void CurlTransfer::deliver(tk::Result<HttpResponse> outcome) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &deliverOnCallerThread, new Delivery{receiver_, std::move(outcome)},
                        [](gpointer data) { delete static_cast<Delivery*>(data); });
  g_source_attach(source, caller_context_.get());
  g_source_unref(source);
}

std::string CurlTransfer::describe(CURLcode code) const {
  std::string text = curlApi()->easy_strerror(code);
  if (const std::string_view detail = trim(error_buffer_); !detail.empty())
    text += " (" + std::string(detail) + ")";
  return text;
}

}  // namespace tokbell
