// Bytes to UTF-8 text the lenient way: invalid sequences become U+FFFD instead of failing.
#pragma once

#include <string>
#include <string_view>

namespace tokbell {

// Each maximal invalid subpart (as Unicode recommends) turns into one U+FFFD; valid input comes back as is.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace tokbell
