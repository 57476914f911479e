#include "app/util/unseen_characters.h"

#include <pango/pango.h>

namespace tokbell {

bool isUnseen(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    default:
      // Some joiners are marks by category (the combining grapheme joiner) and yet are never drawn.
      return pango_is_zero_width(c);
  }
}

}  // namespace tokbell
