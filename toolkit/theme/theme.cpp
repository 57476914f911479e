// Theme lookup.
#include "toolkit/theme/theme.h"

#include <cassert>

namespace tk {

const ThemeData& Theme::of(const BuildContext& context) {
  // A context that belongs to a Theme gets that Theme's own data; the ancestors are searched only
  // for other contexts.
  if (auto* own = dynamic_cast<const Theme*>(&context.widget())) return own->data_;
  const Theme* theme = context.findAncestorWidget<Theme>();
  assert(theme && "Theme::of() outside a Theme: put the screen below a MaterialApp");
  return theme->data_;
}

}  // namespace tk
