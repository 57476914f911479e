// How text looks: size in logical pixels, weight, colour; unset fields come from the surrounding default.
#pragma once

#include <optional>
#include <string>

#include "toolkit/foundation/color.h"

namespace tk {

// Fontconfig picks the first family it has; without the CJK font the desktop's sans still draws the Chinese
// texts when it covers them.
inline constexpr const char* kDefaultFontFamily = "Noto Sans CJK SC,sans-serif";

struct TextStyle {
  std::optional<double> size{};
  std::optional<int> weight{};  // 400 regular, 500 medium, 700 bold
  std::optional<Color> color{};

  // This style with the unset fields taken from `fallback`.
  TextStyle over(const TextStyle& fallback) const {
    return {.size = size ? size : fallback.size,
            .weight = weight ? weight : fallback.weight,
            .color = color ? color : fallback.color};
  }
  double sizeOr(double v) const { return size.value_or(v); }
  bool operator==(const TextStyle&) const = default;
};

}  // namespace tk
