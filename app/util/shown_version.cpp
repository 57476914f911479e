#include "app/util/shown_version.h"

#include <glib.h>

namespace tokbell {

namespace {

bool hidden(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F)  // C0, DEL, C1
         || c == 0x061C                        // Arabic letter mark
         || c == 0x200E || c == 0x200F         // left-to-right and right-to-left marks
         || (c >= 0x202A && c <= 0x202E)       // embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069);      // isolates
}

}  // namespace

std::string shownVersion(std::string_view latest) {
  std::string shown;
  std::size_t count = 0;
  const char* at = latest.data();
  const char* const end = latest.data() + latest.size();
  while (at < end) {
    // GLib takes a NUL byte for the end of a sequence; here it is one more control character.
    gunichar c = *at == '\0' ? 0 : g_utf8_get_char_validated(at, end - at);
    std::size_t length = 1;
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
      c = 0xFFFD;
    else
      length = static_cast<unsigned char>(g_utf8_skip[static_cast<unsigned char>(*at)]);
    at += length;
    if (hidden(c)) continue;
    if (count == kShownVersionLength) {
      shown += "\u2026";
      break;
    }
    char encoded[6];
    shown.append(encoded, g_unichar_to_utf8(c, encoded));
    ++count;
  }
  return shown;
}

}  // namespace tokbell
