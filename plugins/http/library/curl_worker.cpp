// The worker sleeps in curl_multi_poll on its transfers' sockets and an eventfd that new jobs write to; each
// turn runs the queued jobs, lets libcurl work, collects what has finished and enforces our own deadlines.
#include "plugins/http/library/curl_worker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "plugins/http/library/curl_transfer.h"

namespace tokbell {

CurlWorker& CurlWorker::instance() {
  // Freed by the exit handler once its thread has stopped, never by static destruction.
  static CurlWorker* const worker = new CurlWorker;
  return *worker;
}

CurlWorker::CurlWorker() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // libcurl and its TLS library are set up here, on the asking thread, once: the process may exit at any
  // moment, and it must never do so while another thread is in the middle of that. The exit handler is
  // registered after theirs, so it runs first and stops the worker before they clean up.
  const bool usable = curlApi() != nullptr;
  std::atexit(&CurlWorker::stopAtExit);
  thread_ = std::thread([this, usable] { run(usable); });
}

CurlWorker::~CurlWorker() {
  close(wake_fd_);
}

HttpCall CurlWorker::start(HttpRequestOptions options) {
  auto receiver = std::make_shared<CurlTransfer::Receiver>();
  tk::Future<HttpResponse> response = receiver->promise.future();
  auto transfer = std::make_shared<CurlTransfer>(std::move(options), receiver);
  std::weak_ptr<CurlTransfer> weak = transfer;
  // From here only the worker holds the transfer, so its handles are made and freed there alone.
  post([this, transfer = std::move(transfer)]() mutable { begin(std::move(transfer)); });
  return HttpCall(std::move(response), [this, receiver, weak] {
    post([this, weak] {
      if (const std::shared_ptr<CurlTransfer> running = weak.lock()) end(running->easy());
    });
  });
}

void CurlWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

void CurlWorker::run(bool usable) {
  if (usable) multi_.reset(curlApi()->multi_init());
  for (;;) {
    std::uint64_t woken = 0;
    [[maybe_unused]] const ssize_t got = read(wake_fd_, &woken, sizeof woken);
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
      stopping = stopping_;
    }
    if (stopping) break;
    for (auto& job : jobs) job();
    if (!multi_) {
      pollfd wake{wake_fd_, POLLIN, 0};
      poll(&wake, 1, -1);
      continue;
    }
    int running = 0;
    curlApi()->multi_perform(multi_.get(), &running);
    collectFinished();
    enforceDeadlines();
    curl_waitfd wake{wake_fd_, CURL_WAIT_POLLIN, 0};
    curlApi()->multi_poll(multi_.get(), &wake, 1, sleepMs(), nullptr);
  }
  // The process is ending: every transfer still running ends here, without an outcome.
  for (auto& [easy, transfer] : running_) transfer->release(multi_.get());
  running_.clear();
  multi_.reset();
}

void CurlWorker::begin(std::shared_ptr<CurlTransfer> transfer) {
  if (!multi_) return transfer->finish(nullptr, std::string("libcurl cannot start"));
  if (const auto problem = transfer->configure()) return transfer->finish(nullptr, *problem);
  if (const CURLMcode code = curlApi()->multi_add_handle(multi_.get(), transfer->easy()); code != CURLM_OK)
    return transfer->finish(nullptr, std::string("cannot start: ") + curlApi()->multi_strerror(code));
  CURL* easy = transfer->easy();
  running_.emplace(easy, std::move(transfer));
}

void CurlWorker::end(CURL* easy) {
  const auto found = running_.find(easy);
  if (found == running_.end()) return;
  found->second->release(multi_.get());
  running_.erase(found);
}

void CurlWorker::collectFinished() {
  int queued = 0;
  while (CURLMsg* message = curlApi()->multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto found = running_.find(message->easy_handle);
    if (found == running_.end()) continue;
    const std::shared_ptr<CurlTransfer> transfer = std::move(found->second);
    running_.erase(found);
    transfer->done(multi_.get(), message->data.result);
  }
}

void CurlWorker::enforceDeadlines() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = running_.begin(); it != running_.end();) {
    if (const auto failure = it->second->overdue(now)) {
      const std::shared_ptr<CurlTransfer> transfer = std::move(it->second);
      it = running_.erase(it);
      transfer->finish(multi_.get(), *failure);
    } else {
      ++it;
    }
  }
}

int CurlWorker::sleepMs() const {
  long curl_ms = -1;
  curlApi()->multi_timeout(multi_.get(), &curl_ms);
  // Nothing pending at all: sleep until a job comes.
  long sleep_ms = curl_ms < 0 ? LONG_MAX : curl_ms;
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [easy, transfer] : running_) {
    if (const auto deadline = transfer->nextDeadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
      sleep_ms = std::min<long>(sleep_ms, std::max<long>(0, left));
    }
  }
  return static_cast<int>(std::min<long>(sleep_ms, INT_MAX));
}

void CurlWorker::stopAtExit() {
  CurlWorker* worker = &instance();
  {
    std::lock_guard lock(worker->mutex_);
    worker->stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(worker->wake_fd_, &one, sizeof one);
  worker->thread_.join();
  delete worker;
}

}  // namespace tokbell
