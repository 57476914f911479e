// The Material Design 3 light colour scheme: every colour role of the theme as opaque ARGB.
#pragma once

#include <cstdint>

namespace tk {

struct SchemePalettes;

struct ColorScheme {
  // The accent for prominent controls: filled buttons, active states, the focus ring.
  std::uint32_t primary;
  // Text and icons on primary.
  std::uint32_t onPrimary;
  // A quieter fill for elements that stand out less than primary ones, e.g. a selected chip.
  std::uint32_t primaryContainer;
  // Text and icons on primaryContainer.
  std::uint32_t onPrimaryContainer;
  // The primary accent for use on inverseSurface, e.g. the action of a snackbar.
  std::uint32_t inversePrimary;
  // The accent for less prominent controls, e.g. filter chips.
  std::uint32_t secondary;
  // Text and icons on secondary.
  std::uint32_t onSecondary;
  // A quiet fill for secondary elements, e.g. a tonal button.
  std::uint32_t secondaryContainer;
  // Text and icons on secondaryContainer.
  std::uint32_t onSecondaryContainer;
  // A contrasting accent that balances primary and secondary.
  std::uint32_t tertiary;
  // Text and icons on tertiary.
  std::uint32_t onTertiary;
  // A quiet fill in the contrasting accent.
  std::uint32_t tertiaryContainer;
  // Text and icons on tertiaryContainer.
  std::uint32_t onTertiaryContainer;
  // Marks errors: text, icons and outlines of a field in error.
  std::uint32_t error;
  // Text and icons on error.
  std::uint32_t onError;
  // A quiet fill that announces an error, e.g. a banner.
  std::uint32_t errorContainer;
  // Text and icons on errorContainer.
  std::uint32_t onErrorContainer;
  // Behind scrolling content.
  std::uint32_t background;
  // Text and icons on background.
  std::uint32_t onBackground;
  // The default fill of cards, sheets and bars.
  std::uint32_t surface;
  // Text and icons on any of the surfaces.
  std::uint32_t onSurface;
  // A surface set apart from the default one, e.g. a text field's fill.
  std::uint32_t surfaceVariant;
  // Secondary text and icons on the surfaces.
  std::uint32_t onSurfaceVariant;
  // A dark surface that stands out from light ones, e.g. a snackbar or tooltip.
  std::uint32_t inverseSurface;
  // Text and icons on inverseSurface.
  std::uint32_t inverseOnSurface;
  // Borders that must be seen, e.g. of text fields and outlined buttons.
  std::uint32_t outline;
  // Decorative borders and dividers that need no contrast.
  std::uint32_t outlineVariant;
  // Drop shadows of raised elements.
  std::uint32_t shadow;
  // The veil behind a modal dialog or sheet.
  std::uint32_t scrim;
  // The tint laid over raised surfaces to show their height.
  std::uint32_t surfaceTint;
  // The dimmest surface; the background that text contrast is measured against.
  std::uint32_t surfaceDim;
  // The brightest surface.
  std::uint32_t surfaceBright;
  // The container fill furthest below the others, e.g. a card on a busy page.
  std::uint32_t surfaceContainerLowest;
  // A container fill a step lower than the default one.
  std::uint32_t surfaceContainerLow;
  // The default container fill, e.g. a navigation bar.
  std::uint32_t surfaceContainer;
  // A container fill a step above the default one, e.g. a dialog.
  std::uint32_t surfaceContainerHigh;
  // The most emphasised container fill, e.g. a text field.
  std::uint32_t surfaceContainerHighest;

  // The light tonal-spot scheme of `seedArgb`: calm accents in the seed's hue at standard contrast.
  static ColorScheme lightFromSeed(std::uint32_t seedArgb);
  // The light scheme's roles drawn from any set of palettes.
  static ColorScheme lightFromPalettes(const SchemePalettes& palettes);

  bool operator==(const ColorScheme&) const = default;
};

}  // namespace tk
