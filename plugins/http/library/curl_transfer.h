// One request in flight: a libcurl multi and easy handle pair driven by the GLib main context it started on.
#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "plugins/http/library/curl_handles.h"
#include "plugins/http/library/glib_deadline.h"
#include "plugins/http/library/glib_fd_watch.h"
#include "plugins/http/library/http_client.h"

namespace tokbell {

class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
 public:
  // Starts the request; the transfer keeps itself alive until it has ended or the call is dropped.
  static HttpCall start(HttpRequestOptions options);

  explicit CurlTransfer(HttpRequestOptions options);
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;
  ~CurlTransfer();

 private:
  // Where the request stands; each phase has its own watch (none while the operating system connects).
  enum class Phase { connecting, handshaking, sending, awaitingHeaders, receivingBody };

  struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
  };

  // Sets up the handles; a failure is a message for the future.
  std::optional<std::string> configure();

  // libcurl's callbacks (they may not call back into libcurl).
  static int onSocket(CURL* easy, curl_socket_t fd, int what, void* user, void* socket_data);
  static int onNewSocket(void* user, curl_socket_t fd, curlsocktype purpose);
  static int onCurlTimer(CURLM* multi, long timeout_ms, void* user);
  static int onRequestReady(void* user, char* remote_ip, char* local_ip, int remote_port, int local_port);
  static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user);
  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  static size_t onBody(char* data, size_t size, size_t count, void* user);

  // GLib's side: events for libcurl, and the two time-outs of ours.
  static void socketReady(void* self, int fd, GIOCondition condition);
  static void curlTimerDue(void* self);
  static void sendTimedOut(void* self);
  static void receiveTimedOut(void* self);

  void act(curl_socket_t fd, int events);
  void finishIfDone();
  void fail(std::string reason);
  void finish(std::optional<std::string> failure);
  // Ends the transfer without an outcome: its caller has gone.
  void cancel();
  void release();
  std::string describe(CURLcode code) const;

  HttpRequestOptions options_;
  std::unique_ptr<GMainContext, ContextUnref> context_;
  CurlMulti multi_;
  CurlEasy easy_;
  // One watch per socket libcurl asks about.
  std::map<curl_socket_t, std::unique_ptr<GLibFdWatch>> watches_;
  GLibDeadline curl_timer_;
  GLibDeadline send_deadline_;
  GLibDeadline receive_deadline_;
  Phase phase_ = Phase::connecting;
  // The response under way is an interim one (1xx): its end is not the end of the headers.
  bool interim_ = false;
  std::optional<std::string> content_type_;
  std::string body_;
  // Why a callback stopped the transfer, which says more than libcurl's own code for it.
  std::optional<std::string> abort_reason_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  tk::Promise<HttpResponse> promise_;
  // Holds the transfer alive from start until it has ended.
  std::shared_ptr<CurlTransfer> self_;
};

}  // namespace tokbell
