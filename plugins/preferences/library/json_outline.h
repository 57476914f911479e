// The outline of a JSON text: checked against the grammar within a nesting bound and, when it is an object,
// the text of each top-level member, so a member can be written back as it was read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/async/future.h"

namespace tokbell {

struct JsonOutline {
  struct Member {
    std::string name;        // decoded
    std::string name_text;   // as written, quotes and escapes included
    std::string value_text;  // as written, with the whitespace between tokens left out
  };
  bool is_object = false;
  // In text order; a name given twice appears twice.
  std::vector<Member> members;
};

// The outline of `text`, or an error when it is not one JSON value (RFC 8259, a UTF-8 byte order mark
// allowed), nests deeper than the JSON reader's bound, or holds a number beyond a double's range.
tk::Result<JsonOutline> outlineJson(std::string_view text);

}  // namespace tokbell
