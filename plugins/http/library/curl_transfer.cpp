// The request's life: libcurl decides what to watch, GLib wakes it, and our own deadlines watch the phases
// that libcurl's time-outs cannot tell apart (the handshake and sending; waiting for headers; gaps in the
// body).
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

}  // namespace

HttpCall CurlTransfer::start(HttpRequestOptions options) {
  if (!curlApi())
    return HttpCall(
        tk::Future<HttpResponse>::failed({"GET " + options.url + " failed: libcurl cannot start"}));
  auto transfer = std::make_shared<CurlTransfer>(std::move(options));
  tk::Future<HttpResponse> result = transfer->promise_.future();
  if (auto problem = transfer->configure()) {
    transfer->promise_.fail({"GET " + transfer->options_.url + " failed: " + *problem});
    return HttpCall(std::move(result));
  }
  transfer->self_ = transfer;
  // Adding the handle only asks for a timer; the work starts when that timer fires.
  if (const CURLMcode code = curlApi()->multi_add_handle(transfer->multi_.get(), transfer->easy_.get());
      code != CURLM_OK) {
    transfer->finish(std::string("cannot start: ") + curlApi()->multi_strerror(code));
  }
  return HttpCall(std::move(result), [weak = std::weak_ptr<CurlTransfer>(transfer)] {
    if (const std::shared_ptr<CurlTransfer> dropped = weak.lock()) dropped->cancel();
  });
}

CurlTransfer::CurlTransfer(HttpRequestOptions options)
    : options_(std::move(options)),
      context_(g_main_context_ref_thread_default()),
      curl_timer_(context_.get(), &CurlTransfer::curlTimerDue, this),
      send_deadline_(context_.get(), &CurlTransfer::sendTimedOut, this),
      receive_deadline_(context_.get(), &CurlTransfer::receiveTimedOut, this) {}

CurlTransfer::~CurlTransfer() {
  // The easy handle leaves the multi handle before either goes; sockets close with the multi handle.
  if (multi_ && easy_) curlApi()->multi_remove_handle(multi_.get(), easy_.get());
  easy_.reset();
  multi_.reset();
  watches_.clear();
}

std::optional<std::string> CurlTransfer::configure() {
  multi_.reset(curlApi()->multi_init());
  easy_.reset(curlApi()->easy_init());
  if (!multi_ || !easy_) return "libcurl has no handle to spare";

  CURLM* multi = multi_.get();
  curlApi()->multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlTransfer::onSocket);
  curlApi()->multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curlApi()->multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlTransfer::onCurlTimer);
  curlApi()->multi_setopt(multi, CURLMOPT_TIMERDATA, this);

  CURL* easy = easy_.get();
  CURLcode code = CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curlApi()->easy_setopt(easy, option, value);
  };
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
  }
  set(CURLOPT_ERRORBUFFER, error_buffer_);
  set(CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::onNewSocket);
  set(CURLOPT_SOCKOPTDATA, this);
  set(CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequestReady);
  set(CURLOPT_PREREQDATA, this);
  // The debug stream is the one place libcurl says that the request has gone out.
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

int CurlTransfer::onSocket(CURL*, curl_socket_t fd, int what, void* user, void*) {
  auto* self = static_cast<CurlTransfer*>(user);
  if (what == CURL_POLL_REMOVE) {
    self->watches_.erase(fd);
    return 0;
  }
  GIOCondition condition = static_cast<GIOCondition>(0);
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
    condition = static_cast<GIOCondition>(condition | G_IO_IN);
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
    condition = static_cast<GIOCondition>(condition | G_IO_OUT);
  auto& watch = self->watches_[fd];
  if (!watch || watch->condition() != condition) {
    watch.reset();
    watch =
        std::make_unique<GLibFdWatch>(self->context_.get(), fd, condition, &CurlTransfer::socketReady, self);
  }
  return 0;
}

int CurlTransfer::onNewSocket(void* user, curl_socket_t, curlsocktype) {
  // A connection is being made (the first, or a redirect's to another host): until it stands, only the
  // operating system limits the wait.
  auto* self = static_cast<CurlTransfer*>(user);
  self->phase_ = Phase::connecting;
  self->send_deadline_.disarm();
  self->receive_deadline_.disarm();
  return CURL_SOCKOPT_OK;
}

int CurlTransfer::onCurlTimer(CURLM*, long timeout_ms, void* user) {
  auto* self = static_cast<CurlTransfer*>(user);
  if (timeout_ms < 0)
    self->curl_timer_.disarm();
  else
    self->curl_timer_.arm(std::chrono::milliseconds(timeout_ms));
  return 0;
}

int CurlTransfer::onRequestReady(void* user, char*, char*, int, int) {
  auto* self = static_cast<CurlTransfer*>(user);
  // After a handshake the watch is already running: one time-out covers setting up and sending.
  if (self->phase_ != Phase::handshaking) self->send_deadline_.arm(self->options_.send_timeout);
  self->phase_ = Phase::sending;
  self->receive_deadline_.disarm();
  return CURL_PREREQFUNC_OK;
}

int CurlTransfer::onDebug(CURL*, curl_infotype type, char*, size_t, void* user) {
  auto* self = static_cast<CurlTransfer*>(user);
  if (type == CURLINFO_SSL_DATA_OUT && self->phase_ == Phase::connecting) {
    // The handshake's first message: the connection stands, and a server that never answers it is timed
    // out like one that never takes the request.
    self->phase_ = Phase::handshaking;
    self->send_deadline_.arm(self->options_.send_timeout);
    return 0;
  }
  if (type != CURLINFO_HEADER_OUT) return 0;
  // The request (a GET has no body) has gone out: from now on the answer's headers are awaited. A request
  // sent in pieces restarts the wait with each piece, so it counts from the last one.
  self->phase_ = Phase::awaitingHeaders;
  self->send_deadline_.disarm();
  self->receive_deadline_.arm(self->options_.receive_timeout);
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
  } else if (line.empty()) {
    // The header block is complete; from here each piece of data restarts the watch.
    self->phase_ = Phase::receivingBody;
    self->receive_deadline_.arm(self->options_.receive_timeout);
  } else if (self->phase_ == Phase::receivingBody) {
    self->receive_deadline_.arm(self->options_.receive_timeout);  // trailers are data too
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Header lines do not extend the wait: the whole block must arrive in time.
    if (equalsIgnoringCase(trim(line.substr(0, colon)), "content-type") && !self->content_type_)
      self->content_type_ = std::string(trim(line.substr(colon + 1)));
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
  self->receive_deadline_.arm(self->options_.receive_timeout);
  return bytes;
}

void CurlTransfer::socketReady(void* user, int fd, GIOCondition condition) {
  // Kept alive to the end of this event: finishing drops the transfer's hold on itself.
  const std::shared_ptr<CurlTransfer> self = static_cast<CurlTransfer*>(user)->shared_from_this();
  int events = 0;
  if (condition & G_IO_IN) events |= CURL_CSELECT_IN;
  if (condition & G_IO_OUT) events |= CURL_CSELECT_OUT;
  if (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) events |= CURL_CSELECT_ERR;
  self->act(fd, events);
}

void CurlTransfer::curlTimerDue(void* user) {
  const std::shared_ptr<CurlTransfer> self = static_cast<CurlTransfer*>(user)->shared_from_this();
  self->act(CURL_SOCKET_TIMEOUT, 0);
}

void CurlTransfer::sendTimedOut(void* user) {
  const std::shared_ptr<CurlTransfer> self = static_cast<CurlTransfer*>(user)->shared_from_this();
  self->fail("send time-out: the request was not sent within " + spoken(self->options_.send_timeout));
}

void CurlTransfer::receiveTimedOut(void* user) {
  const std::shared_ptr<CurlTransfer> self = static_cast<CurlTransfer*>(user)->shared_from_this();
  if (self->phase_ == Phase::receivingBody)
    self->fail("receive time-out: no data for " + spoken(self->options_.receive_timeout));
  else
    self->fail("receive time-out: no response headers within " + spoken(self->options_.receive_timeout));
}

void CurlTransfer::act(curl_socket_t fd, int events) {
  if (!self_) return;  // already ended
  int running = 0;
  const CURLMcode code = curlApi()->multi_socket_action(multi_.get(), fd, events, &running);
  if (code != CURLM_OK) return fail(curlApi()->multi_strerror(code));
  finishIfDone();
}

void CurlTransfer::finishIfDone() {
  int queued = 0;
  while (CURLMsg* message = curlApi()->multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode code = message->data.result;
    if (abort_reason_) return finish(abort_reason_);
    if (code != CURLE_OK) return finish(describe(code));
    return finish(std::nullopt);
  }
}

void CurlTransfer::fail(std::string reason) {
  finish(std::move(reason));
}

void CurlTransfer::finish(std::optional<std::string> failure) {
  if (!self_) return;
  long status = 0;
  curlApi()->easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  release();
  if (failure)
    promise_.fail({"GET " + options_.url + " failed: " + *failure});
  else
    promise_.resolve(HttpResponse{status, std::move(content_type_), std::move(body_)});
  self_.reset();
}

void CurlTransfer::cancel() {
  if (!self_) return;
  release();
  self_.reset();
}

void CurlTransfer::release() {
  curl_timer_.disarm();
  send_deadline_.disarm();
  receive_deadline_.disarm();
  // A client per call: its connections close here, along with every watch on them.
  curlApi()->multi_remove_handle(multi_.get(), easy_.get());
  easy_.reset();
  multi_.reset();
  watches_.clear();
}

std::string CurlTransfer::describe(CURLcode code) const {
  std::string text = curlApi()->easy_strerror(code);
  if (const std::string_view detail = trim(error_buffer_); !detail.empty())
    text += " (" + std::string(detail) + ")";
  return text;
}

}  // namespace tokbell
