// Every failure on the way ends the same: its text on standard output and empty text as the answer.
#include "app/util/upgrade_util.h"

#include <algorithm>
#include <iostream>

#include "app/util/printable_line.h"
#include "plugins/http/library/response_body.h"
#include "tokbell/web_addresses.h"

namespace tokbell {

namespace {

// Shared by the whole process; while it is empty, getLatestVersion() uses productRequest().
std::optional<HttpRequestOptions>& requestOverride() {
  static std::optional<HttpRequestOptions> request;
  return request;
}

std::size_t& answeredChecks() {
  static std::size_t answered = 0;
  return answered;
}

// Enough of a document to recognise it in a diagnostic line; ASCII, so a cut never splits a character.
std::string excerpt(const nlohmann::json& value) {
  constexpr std::size_t kLimit = 120;
  std::string text = value.dump(-1, ' ', true);
  if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
  return text;
}

tk::Result<std::string> versionText(const nlohmann::json& document) {
  if (!document.is_object())
    return tk::Error{"The update document is not a JSON object: " + excerpt(document)};
  const auto member = document.find("version");
  // A null version counts as a missing one.
  if (member == document.end() || member->is_null())
    return tk::Error{"The update document has no \"version\": " + excerpt(document)};
  if (member->is_string()) return member->get<std::string>();
  // The number is written back from its parsed value, not its source text: 2.5 gives "2.5", but
  // 1.10 gives "1.1".
  if (member->is_number()) return member->dump();
  return tk::Error{"The update document's \"version\" is neither text nor a number: " + excerpt(*member)};
}

}  // namespace

HttpRequestOptions UpgradeUtil::productRequest() {
  HttpRequestOptions request;
  request.url = kUpdateEndpointUrl;
  request.max_redirects = 5;
  request.send_timeout = std::chrono::seconds(30);
  request.receive_timeout = std::chrono::seconds(60);
  // 1 << 20 is 1,048,576 bytes, or 1 MiB.
  request.body_limit = std::size_t{1} << 20;
  return request;
}

std::size_t UpgradeUtil::answeredChecksForTesting() {
  return answeredChecks();
}

void UpgradeUtil::overrideRequestForTesting(std::optional<HttpRequestOptions> request) {
  requestOverride() = std::move(request);
}

// Checks run from the outside in: status, body, then the version member. The first to fail
// supplies the error text, so a body is never parsed for a status outside 200 to 299.
tk::Result<std::string> UpgradeUtil::latestVersionFrom(const HttpResponse& response) {
  if (response.status < 200 || response.status > 299)
    return tk::Error{"The update endpoint answered with status " + std::to_string(response.status)};
  const tk::Result<nlohmann::json> document = readResponseBody(response);
  if (!document.ok())
    return tk::Error{"The update endpoint's answer cannot be read: " + document.error().message};
  tk::Result<std::string> version = versionText(document.value());
  if (!version.ok()) return version;
  std::string text = version.value();
  // Removes the letter wherever it stands, not just in front: "v1.2.0" becomes "1.2.0" and "dev3"
  // becomes "de3".
  text.erase(std::remove(text.begin(), text.end(), 'v'), text.end());
  return text;
}

LatestVersionCheck UpgradeUtil::getLatestVersion() {
  const HttpClient client(requestOverride().value_or(productRequest()));
  tk::Promise<std::string> latest;
  HttpCall call = client.get();
  // The listener captures the promise by value and nothing else local, as it may run after this
  // function has returned.
  call.response().listen([latest](const tk::Result<HttpResponse>& response) mutable {
    const tk::Result<std::string> version =
        response.ok() ? latestVersionFrom(response.value()) : tk::Result<std::string>(response.error());
    // Counts failures too, and before the promise resolves, so whoever receives the answer already
    // finds it counted.
    ++answeredChecks();
    if (!version.ok()) {
      // The reason may quote the server: printed so that it cannot drive the terminal.
      std::cout << printableLine(version.error().message) << std::endl;
      // A failure resolves with empty text instead of an error, so callers have one path to handle
      // and must treat empty as "unknown".
      return latest.resolve(std::string());
    }
    latest.resolve(version.value());
  });
  // The call moves into the returned check, which keeps the request alive; left as a local, it
  // would end with this function.
  return LatestVersionCheck(latest.future(), std::move(call));
}

}  // namespace tokbell
