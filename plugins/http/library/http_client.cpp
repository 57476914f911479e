// The client hands each call to a transfer of its own on the worker, so nothing carries over between calls.
#include "plugins/http/library/http_client.h"

#include "plugins/http/library/curl_worker.h"

namespace tokbell {

HttpCall& HttpCall::operator=(HttpCall&& other) noexcept {
  if (this != &other) {
    if (end_) end_();
    response_ = std::move(other.response_);
    end_ = std::exchange(other.end_, std::function<void()>());
  }
  return *this;
}

HttpCall::~HttpCall() {
  if (end_) end_();
}

HttpCall HttpClient::get() const {
  return CurlWorker::instance().start(options_);
}

}  // namespace tokbell
