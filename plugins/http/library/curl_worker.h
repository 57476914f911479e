// The one thread that owns every libcurl handle. Transfers start, run and end there, the certificate store
// is loaded there once and kept for the process, and only each transfer's outcome goes back to the thread
// that asked, as an event of its GLib main context.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "plugins/http/library/curl_handles.h"
#include "plugins/http/library/http_client.h"

namespace tokbell {

class CurlTransfer;

class CurlWorker {
 public:
  // The process's worker, started by the first request, which also opens libcurl. It stops when the
  // process exits, before libcurl's TLS library cleans up after itself.
  static CurlWorker& instance();

  CurlWorker(const CurlWorker&) = delete;
  CurlWorker& operator=(const CurlWorker&) = delete;

  // Starts a request for the calling thread, whose thread-default GLib main context gets the outcome.
  HttpCall start(HttpRequestOptions options);

 private:
  CurlWorker();
  ~CurlWorker();
  // Runs `job` on the worker, after every job posted before it.
  void post(std::function<void()> job);
  void run(bool usable);
  void begin(std::shared_ptr<CurlTransfer> transfer);
  void end(CURL* easy);
  void collectFinished();
  void enforceDeadlines();
  // How long the worker may sleep: until libcurl's next timer, a transfer's next deadline or a new job.
  int sleepMs() const;
  static void stopAtExit();

  // Written to by post(), so that a sleeping worker wakes for the job.
  int wake_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  // Only the worker touches these; no multi handle when libcurl cannot be opened.
  CurlMulti multi_;
  std::map<CURL*, std::shared_ptr<CurlTransfer>> running_;
  std::thread thread_;
};

}  // namespace tokbell
