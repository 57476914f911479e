// Colours as 32-bit ARGB values, the form the theme and the screens use.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace tk {

struct Color {
  std::uint32_t argb = 0xFF000000;

  constexpr double alpha() const { return ((argb >> 24) & 0xFF) / 255.0; }
  constexpr double red() const { return ((argb >> 16) & 0xFF) / 255.0; }
  constexpr double green() const { return ((argb >> 8) & 0xFF) / 255.0; }
  constexpr double blue() const { return (argb & 0xFF) / 255.0; }
  // The same colour with its alpha replaced by `opacity` (0..1).
  constexpr Color withOpacity(double opacity) const {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): opacity is never negative, and lround is not constexpr
    return Color{(static_cast<std::uint32_t>(opacity * 255.0 + 0.5) << 24) | (argb & 0x00FFFFFF)};
  }
  void setSource(cairo_t* cr) const { cairo_set_source_rgba(cr, red(), green(), blue(), alpha()); }
  constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color kWhite{0xFFFFFFFF};
inline constexpr Color kBlack{0xFF000000};
inline constexpr Color kTransparent{0x00000000};

}  // namespace tk
