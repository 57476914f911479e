// Where a text's fonts come from: the bundle's cut of the default font for the texts it covers, the system's
// fonts for any other text.
#pragma once

#include <pango/pango.h>

#include <string_view>

namespace tk {

// The context to shape `text` on, with the toolkit's font options: the one on the fonts bundled beside the
// host's assets (fonts/) when they have each of its characters, the system's otherwise, and always when
// there is no host or the bundled faces cannot all be read. Contexts live as long as the process.
PangoContext* shapingContextFor(std::string_view text);

}  // namespace tk
