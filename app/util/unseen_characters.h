// Characters of outside text that a reader would not see for what they are: they show nothing of themselves,
// reorder or break the line, or drive a terminal. Chosen by Unicode category, and by what Pango draws with no
// width, never by a list of our own.
#pragma once

#include <glib.h>

#include <cstddef>
#include <string_view>

namespace tokbell {

// Controls (C0, DEL, C1), format characters (zero-width, bidirectional, soft hyphen, tags, ...), line and
// paragraph separators, and whatever else Pango draws as nothing.
bool isUnseen(gunichar c);

// Calls `visit(c, bytes)` for each character of `text` in order, where `bytes` is its encoding. A byte that
// does not start a valid UTF-8 sequence comes alone, with c == kInvalidByte; a NUL byte is U+0000.
inline constexpr gunichar kInvalidByte = static_cast<gunichar>(-1);
template <class Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    // GLib takes a NUL byte for the end of a sequence; here it is one more control character.
    gunichar c = *at == '\0' ? 0 : g_utf8_get_char_validated(at, end - at);
    std::size_t length = 1;
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
      c = kInvalidByte;
    else
      length = static_cast<unsigned char>(g_utf8_skip[static_cast<unsigned char>(*at)]);
    visit(c, std::string_view(at, length));
    at += length;
  }
}

}  // namespace tokbell
