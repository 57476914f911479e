// One HTTP GET on the UI thread's GLib main loop, with the limits the update check needs.
//
//  [x] asynchronous: libcurl's multi interface driven by GLib fd watches and deadlines, never blocking
//  [x] certificate verification always on; a CA file may replace the system's trust store (tests)
//  [x] redirects followed up to a limit (one more is a failure), http and https only; never from https
//      to http
//  [x] no connect time-out of ours: the operating system's limits apply
//  [x] send time-out: from a ready connection until the request has gone out
//  [x] receive time-out: the status line and headers must arrive within it after the request went out;
//      afterwards it restarts with each piece of body data
//  [x] a cap on the body, so a broken or hostile server cannot exhaust memory
//  [x] no headers of ours: only those libcurl adds by itself
//  [x] a client per call: the connection is closed when the transfer ends
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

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
  // The first Content-Type header of the final response, trimmed; absent when it sent none.
  std::optional<std::string> content_type;
  std::string body;  // raw bytes
};

class HttpClient {
 public:
  explicit HttpClient(HttpRequestOptions options) : options_(std::move(options)) {}

  // Starts the request and returns at once; the transfer runs to its end even when the client or the
  // future is dropped. Any final status is a response; transport failures, time-outs, too many redirects
  // and an oversized body are failures whose message describes what went wrong.
  tk::Future<HttpResponse> get() const;

  const HttpRequestOptions& options() const { return options_; }

 private:
  HttpRequestOptions options_;
};

}  // namespace tokbell
