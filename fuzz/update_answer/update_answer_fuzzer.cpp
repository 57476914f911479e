// Input: the Content-Type value up to the first newline (none when that line is empty), then the body. The
// path runs from the response to the version text and on to what the update prompt shows of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fribidi.h>
#include <glib.h>

#include "app/util/shown_version.h"
#include "app/util/upgrade_util.h"
#include "plugins/http/library/utf8_text.h"

namespace {

// The characters of valid UTF-8 text, NUL included.
std::vector<gunichar> utf32(const std::string& text) {
  std::vector<gunichar> characters;
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
    characters.push_back(g_utf8_get_char(at));
  return characters;
}

// A control, a character that forces a line break, or an explicit bidirectional formatting character.
bool steersOrBreaksText(gunichar c) {
  if (g_unichar_iscntrl(c)) return true;
  switch (g_unichar_break_type(c)) {
    case G_UNICODE_BREAK_MANDATORY:
    case G_UNICODE_BREAK_CARRIAGE_RETURN:
    case G_UNICODE_BREAK_LINE_FEED:
    case G_UNICODE_BREAK_NEXT_LINE:
      return true;
    default:
      break;
  }
  const FriBidiCharType bidi = fribidi_get_bidi_type(c);
  return FRIBIDI_IS_EXPLICIT(bidi) || FRIBIDI_IS_ISOLATE(bidi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  tokbell::HttpResponse response;
  response.status = 200;
  if (const auto newline = input.find('\n'); newline == std::string_view::npos) {
    response.body = input;
  } else {
    if (newline > 0) response.content_type = std::string(input.substr(0, newline));
    response.body = input.substr(newline + 1);
  }

  const tk::Result<std::string> latest = tokbell::UpgradeUtil::latestVersionFrom(response);
  if (latest.ok()) {
    const std::string& text = latest.value();
    // The answer is shown and compared as UTF-8 text, and has lost every lowercase v.
    if (tokbell::decodeUtf8Lossy(text) != text) std::abort();
    if (text.find('v') != std::string::npos) std::abort();
    // What the prompt shows of it: UTF-8, within the limit and its ellipsis, and nothing that breaks, steers
    // or hides text. Judged by Unicode properties of their own (control, line break class, bidirectional
    // class), not by the filter's categories.
    const std::string shown = tokbell::shownVersion(text);
    if (tokbell::decodeUtf8Lossy(shown) != shown) std::abort();
    std::size_t characters = 0;
    for (const gunichar c : utf32(shown)) {
      ++characters;
      if (steersOrBreaksText(c)) std::abort();
    }
    if (characters > tokbell::kShownVersionLength + 1) std::abort();
  }
  return 0;
}
