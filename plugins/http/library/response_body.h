// The body of a response read as a document: UTF-8 text, parsed as JSON when it is labelled as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include "plugins/http/library/http_client.h"
#include "toolkit/async/future.h"

namespace tokbell {

// A JSON-labelled, non-empty body gives the parsed value (a failure when it is not valid JSON); any other
// body gives its text as a JSON string. The bytes are read as UTF-8 whatever the charset says, invalid
// sequences replaced. A Content-Type that is not a media type is a failure.
tk::Result<nlohmann::json> readResponseBody(const HttpResponse& response);

}  // namespace tokbell
