// One HTTP GET with the limits the update check needs, asked from a thread with a GLib main loop (the UI
// thread) and run on the one worker thread that owns every libcurl handle.
//
//  [x] asynchronous: asking costs the asking thread no network, TLS or certificate work; the outcome comes
//      as a later event of its thread-default main context
//  [x] certificate verification always on; a CA file may replace the system's trust store (tests); the
//      store is read on the first request and kept for later ones
//  [x] redirects followed up to a limit (one more is a failure), http and https only; never from https
//      to http
//  [x] no connect time-out of ours: the operating system's limits apply until the connection stands
//  [x] send time-out: from the connection standing (the TLS handshake's first message, or a reused or plain
//      connection being ready) until the request has gone out
//  [x] TLS 1.2 or later, whatever the system's policy allows
//  [x] receive time-out: the status line and headers must arrive within it after the request went out;
//      afterwards it restarts with each piece of body data
//  [x] a cap on the body, so a broken or hostile server cannot exhaust memory
//  [x] no headers of ours: only those libcurl adds by itself
//  [x] interim responses (1xx) are not the response: their end does not stop the wait for headers, and an
//      answer that ends at one is a failure
//  [x] a client per call: its connections and name lookups are its own, closed when the transfer ends or
//      its call is dropped
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "toolkit/async/future.h"

namespace tokbell {

struct HttpRequestOptions {
  std::string url;
  long max_redirects = 5;
  tk::Duration send_timeout = std::chrono::seconds(30);
  tk::Duration receive_timeout = std::chrono::seconds(60);
  std::size_t body_limit = std::size_t{1} << 20;
  // Empty: the system's trust store. Otherwise the only certificates trusted.
  std::filesystem::path ca_file;
};

struct HttpResponse {
  long status = 0;
  // The first Content-Type header of the final response, trimmed, a CR inside it read as a space; absent
  // when it sent none.
  std::optional<std::string> content_type;
  std::string body;  // raw bytes
};

// A request under way. Dropping the call ends the request at once and closes its connection; its response
// then never completes.
class HttpCall {
 public:
  explicit HttpCall(tk::Future<HttpResponse> response, std::function<void()> end = {})
      : response_(std::move(response)), end_(std::move(end)) {}
  HttpCall(HttpCall&& other) noexcept
      : response_(std::move(other.response_)), end_(std::exchange(other.end_, std::function<void()>())) {}
  HttpCall& operator=(HttpCall&& other) noexcept;
  HttpCall(const HttpCall&) = delete;
  HttpCall& operator=(const HttpCall&) = delete;
  ~HttpCall();

  const tk::Future<HttpResponse>& response() const { return response_; }

 private:
  tk::Future<HttpResponse> response_;
  std::function<void()> end_;
};

class HttpClient {
 public:
  explicit HttpClient(HttpRequestOptions options) : options_(std::move(options)) {}

  // Starts the request and returns at once; the transfer runs to its end even when the client is dropped,
  // and ends early only when the call is. Any final status is a response; transport failures, time-outs,
  // too many redirects and an oversized body are failures whose message describes what went wrong.
  HttpCall get() const;

  const HttpRequestOptions& options() const { return options_; }

 private:
  HttpRequestOptions options_;
};

}  // namespace tokbell
