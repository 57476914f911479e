// librsvg, opened only for a picture the build did not compile (or whose file was replaced since): with it
// come libxml2 and ICU, milliseconds of loading and megabytes that a run of the bundle's own pictures never
// needs.
#pragma once

#include <librsvg/rsvg.h>

#include <string>

namespace tk {

// The few librsvg entry points the fallback uses.
struct RsvgApi {
  decltype(&::rsvg_handle_new_from_file) new_from_file;
  decltype(&::rsvg_handle_render_document) render_document;
};

// Opens librsvg on the first call; null when it cannot, with the reason in `error`. It stays open until exit.
const RsvgApi* rsvgApi(std::string* error);

}  // namespace tk
