// Input: the Content-Type value up to the first newline (none when that line is empty), then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/util/upgrade_util.h"
#include "plugins/http/library/utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  tokbell::HttpResponse response;
  response.status = 200;
  if (const auto newline = input.find('\n'); newline == std::string_view::npos) {
    response.body = input;
  } else {
    if (newline > 0) response.content_type = std::string(input.substr(0, newline));
    response.body = input.substr(newline + 1);
  }

  const tk::Result<std::string> latest = tokbell::UpgradeUtil::latestVersionFrom(response);
  if (latest.ok()) {
    const std::string& text = latest.value();
    // The answer is shown and compared as UTF-8 text, and has lost every lowercase v.
    if (tokbell::decodeUtf8Lossy(text) != text) std::abort();
    if (text.find('v') != std::string::npos) std::abort();
  }
  return 0;
}
