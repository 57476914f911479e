// The well-formed ranges of Unicode's table 3-7: the second byte's range depends on the first byte, which
// excludes overlong forms, surrogates and code points beyond U+10FFFF.
#include "plugins/http/library/utf8_text.h"

namespace tokbell {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
  int continuation_bytes;  // -1: not a lead byte
  unsigned char second_low;
  unsigned char second_high;
};

Lead leadOf(unsigned char byte) {
  if (byte < 0x80) return {0, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

}  // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const Lead lead = leadOf(static_cast<unsigned char>(bytes[at]));
    if (lead.continuation_bytes < 0) {
      text += kReplacement;
      ++at;
      continue;
    }
    // Take continuation bytes while they fit; the first misfit starts the next sequence.
    size_t end = at + 1;
    bool complete = true;
    for (int k = 0; k < lead.continuation_bytes; ++k, ++end) {
      const unsigned char low = k == 0 ? lead.second_low : 0x80;
      const unsigned char high = k == 0 ? lead.second_high : 0xBF;
      if (end >= bytes.size() || static_cast<unsigned char>(bytes[end]) < low ||
          static_cast<unsigned char>(bytes[end]) > high) {
        complete = false;
        break;
      }
    }
    if (complete)
      text.append(bytes.substr(at, end - at));
    else
      text += kReplacement;
    at = end;
  }
  return text;
}

}  // namespace tokbell
