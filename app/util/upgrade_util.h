// The update check: the latest published version, asked of the endpoint on the product website's host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "plugins/http/library/http_client.h"
#include "toolkit/async/future.h"

namespace tokbell {

// One check under way. Dropping it ends its request at once; its answer then never comes and nothing is
// printed.
class LatestVersionCheck {
 public:
  LatestVersionCheck(tk::Future<std::string> latest, HttpCall call)
      : latest_(std::move(latest)), call_(std::move(call)) {}

  const tk::Future<std::string>& latest() const { return latest_; }

 private:
  tk::Future<std::string> latest_;
  HttpCall call_;
};

class UpgradeUtil {
 public:
  UpgradeUtil() = delete;

  // The latest published version with every lowercase "v" removed, or empty text when no usable answer
  // came (the reason is then printed on standard output). Never fails. Each call makes its own client and
  // one request, with no retry; the request lives as long as the check that is returned.
  static LatestVersionCheck getLatestVersion();

  // The request getLatestVersion() makes: the build's endpoint with the product's time-outs and limits.
  static HttpRequestOptions productRequest();

  // Reads a response the way the check does: a 2xx status, a JSON object, its "version" as text (a number
  // in its decimal form), every lowercase "v" removed.
  static tk::Result<std::string> latestVersionFrom(const HttpResponse& response);

  // Points the check at another request (a local server, its CA file, shorter time-outs); nullopt restores
  // the product's.
  static void overrideRequestForTesting(std::optional<HttpRequestOptions> request);

  // How many checks have had their answer (or failure) so far: tests wait on it instead of a time, since a
  // check that finds no newer version shows nothing.
  static std::size_t answeredChecksForTesting();
};

}  // namespace tokbell
