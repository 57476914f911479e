/*
 * Walks text one character at a time with forEachCharacter(), copying what a reader can see and
 * spelling the rest as ASCII escapes. Length is counted in characters, not bytes, and the ellipsis
 * comes on top of the limit.
 */
#include "app/util/printable_line.h"

#include <cstdio>

#include "app/util/unseen_characters.h"

namespace tokbell {

namespace {

std::string escaped(gunichar c, std::string_view bytes) {
  char code[16];
  // Tested first: kInvalidByte is the largest gunichar and would otherwise reach the last branch
  // and print as "\UFFFFFFFF".
  if (c == kInvalidByte)
    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[0])));
  else if (c < 0x100)
    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
  else if (c < 0x10000)
    std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
  else
    std::snprintf(code, sizeof code, "\\U%08X", static_cast<unsigned>(c));
  return code;
}

}  // namespace

std::string printableLine(std::string_view text) {
  std::string line;
  std::size_t count = 0;
  bool cut = false;
  forEachCharacter(text, [&](gunichar c, std::string_view bytes) {
    if (cut) return;
    const bool plain = c != kInvalidByte && !isUnseen(c);
    const std::string piece = plain ? std::string(bytes) : escaped(c, bytes);
    const std::size_t characters = plain ? 1 : piece.size();
    // With 498 characters counted, a four-character "\x1B" would make 502, so the ellipsis takes
    // its place. The walk cannot be stopped from here, so `cut` makes the remaining visits do
    // nothing.
    if (count + characters > kPrintableLineLength) {
      line += "\u2026";
      cut = true;
      return;
    }
    line += piece;
    count += characters;
  });
  return line;
}

}  // namespace tokbell
