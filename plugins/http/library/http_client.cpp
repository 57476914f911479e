// The client hands each call to a transfer of its own, so nothing carries over between calls.
#include "plugins/http/library/http_client.h"

#include "plugins/http/library/curl_transfer.h"

namespace tokbell {

tk::Future<HttpResponse> HttpClient::get() const {
  return CurlTransfer::start(options_);
}

}  // namespace tokbell
