// JSON only by label: a server that says text/plain gets its body back as text, however JSON-like it is.
#include "plugins/http/library/response_body.h"

#include "engine/codec/json_reader.h"

#include "plugins/http/library/media_type.h"
#include "plugins/http/library/utf8_text.h"

namespace tokbell {

tk::Result<nlohmann::json> readResponseBody(const HttpResponse& response) {
  bool labelled_json = false;
  if (response.content_type) {
    const auto media_type = parseMediaType(*response.content_type);
    if (!media_type)
      return tk::Error{"the Content-Type is not a media type: \"" + *response.content_type + "\""};
    labelled_json = isJsonMediaType(*media_type);
  }
  std::string text = decodeUtf8Lossy(response.body);
  if (!labelled_json || text.empty()) return nlohmann::json(std::move(text));
  tb::codec::JsonRead read = tb::codec::readJson(text);
  if (!read.document) return tk::Error{"the body is not valid JSON: " + read.error};
  return std::move(*read.document);
}

}  // namespace tokbell
