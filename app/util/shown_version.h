// The version the update prompt shows. It is the server's text, so nothing in it may reorder, hide or
// stretch what the prompt says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tokbell {

// Far longer than any real version; past it the text is cut and ends in an ellipsis.
inline constexpr std::size_t kShownVersionLength = 64;

// `latest` without the characters a reader would not see (isUnseen(): controls, format characters, line and
// paragraph separators), cut after kShownVersionLength characters with "…". A byte that is not UTF-8 shows
// as U+FFFD; a character is never split.
std::string shownVersion(std::string_view latest);

}  // namespace tokbell
