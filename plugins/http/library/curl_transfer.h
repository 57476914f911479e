// One request on the worker: a libcurl easy handle with a connection cache of its own, and our deadlines for
// the phases libcurl's time-outs cannot tell apart.
#pragma once

#include <glib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "plugins/http/library/curl_handles.h"
#include "plugins/http/library/http_client.h"

namespace tokbell {

class CurlTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  // The caller's side of a transfer, on the caller's thread only; the transfer holds it weakly, so a
  // dropped call leaves the outcome nowhere to go.
  struct Receiver {
    tk::Promise<HttpResponse> promise;
  };

  // Made on the caller's thread, whose thread-default main context will get the outcome; used on the worker
  // from then on.
  CurlTransfer(HttpRequestOptions options, const std::shared_ptr<Receiver>& receiver);
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;
  ~CurlTransfer();

  // Makes the handles; a failure is a message for the outcome.
  std::optional<std::string> configure();
  CURL* easy() const { return easy_.get(); }

  // The earliest armed deadline, and the failure once one has passed at `now`.
  std::optional<Clock::time_point> nextDeadline() const;
  std::optional<std::string> overdue(Clock::time_point now) const;

  // libcurl has finished the transfer with `code`: hands the outcome back.
  void done(CURLM* multi, CURLcode code);
  // Ends the transfer with `failure` (or its response when there is none) and hands the outcome back.
  void finish(CURLM* multi, std::optional<std::string> failure);
  // Ends the transfer without an outcome; its connection closes.
  void release(CURLM* multi);

 private:
  // Where the request stands; each phase has its own deadline (none while the operating system connects).
  enum class Phase { connecting, handshaking, sending, awaitingHeaders, receivingBody };

  struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
  };

  // libcurl's callbacks (they may not call back into libcurl).
  static int onNewSocket(void* user, curl_socket_t fd, curlsocktype purpose);
  static int onRequestReady(void* user, char* remote_ip, char* local_ip, int remote_port, int local_port);
  static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user);
  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  static size_t onBody(char* data, size_t size, size_t count, void* user);

  void deliver(tk::Result<HttpResponse> outcome);
  std::string describe(CURLcode code) const;

  HttpRequestOptions options_;
  std::unique_ptr<GMainContext, ContextUnref> caller_context_;
  std::weak_ptr<Receiver> receiver_;
  // Its own connections (and name cache), so nothing carries over to the next request.
  CurlShare share_;
  CurlEasy easy_;
  std::optional<Clock::time_point> send_deadline_;
  std::optional<Clock::time_point> receive_deadline_;
  Phase phase_ = Phase::connecting;
  // The response under way is an interim one (1xx): its end is not the end of the headers.
  bool interim_ = false;
  std::optional<std::string> content_type_;
  std::string body_;
  // Why a callback stopped the transfer, which says more than libcurl's own code for it.
  std::optional<std::string> abort_reason_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace tokbell
