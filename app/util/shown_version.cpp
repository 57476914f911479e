#include "app/util/shown_version.h"

#include "app/util/unseen_characters.h"

namespace tokbell {

std::string shownVersion(std::string_view latest) {
  std::string shown;
  std::size_t count = 0;
  bool cut = false;
  forEachCharacter(latest, [&](gunichar c, std::string_view bytes) {
    if (cut || (c != kInvalidByte && isUnseen(c))) return;
    if (count == kShownVersionLength) {
      shown += "\u2026";
      cut = true;
      return;
    }
    if (c == kInvalidByte)
      shown += "\uFFFD";
    else
      shown += bytes;
    ++count;
  });
  return shown;
}

}  // namespace tokbell
