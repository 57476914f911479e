// The Material Design 3 light colour scheme: every colour role of the theme as opaque ARGB.
#include "toolkit/theme/color/color_scheme.h"

#include <array>
#include <optional>
#include <vector>

#include "toolkit/theme/color/role_tones.h"
#include "toolkit/theme/color/scheme_palettes.h"

namespace tk {
namespace {

using color::RoleRule;
using color::TonePair;
using color::TonePolarity;

// Indices into the rule table, in the order of kRoles below.
enum Role : int {
  kPrimary,
  kOnPrimary,
  kPrimaryContainer,
  kOnPrimaryContainer,
  kInversePrimary,
  kSecondary,
  kOnSecondary,
  kSecondaryContainer,
  kOnSecondaryContainer,
  kTertiary,
  kOnTertiary,
  kTertiaryContainer,
  kOnTertiaryContainer,
  kError,
  kOnError,
  kErrorContainer,
  kOnErrorContainer,
  kBackground,
  kOnBackground,
  kSurface,
  kOnSurface,
  kSurfaceVariant,
  kOnSurfaceVariant,
  kInverseSurface,
  kInverseOnSurface,
  kOutline,
  kOutlineVariant,
  kShadow,
  kScrim,
  kSurfaceTint,
  kSurfaceDim,
  kSurfaceBright,
  kSurfaceContainerLowest,
  kSurfaceContainerLow,
  kSurfaceContainer,
  kSurfaceContainerHigh,
  kSurfaceContainerHighest,
  kRoleCount,
};

struct RoleEntry {
  std::uint32_t ColorScheme::*field = nullptr;
  TonalPalette SchemePalettes::*palette = nullptr;
  RoleRule rule{};
};

// Text contrast is measured against the dimmest surface, the worst case of all of them.
constexpr int kTextBackground = kSurfaceDim;

// An accent and its container: the container stays at least 10 tones nearer the surface.
constexpr TonePair accentPair(int container, int accent) {
  return TonePair{container, accent, 10.0, TonePolarity::nearer, false};
}

// A role other roles are drawn on, with no contrast needs of its own.
constexpr RoleRule surfaceRole(double tone) {
  return RoleRule{tone, true, color::kNoRole, 1.0, std::nullopt};
}
// A role that only needs to exist at its tone (shadows, scrims).
constexpr RoleRule plainRole(double tone) {
  return RoleRule{tone, false, color::kNoRole, 1.0, std::nullopt};
}
// Text, icons or lines drawn on `background` that must reach `contrast` with it.
constexpr RoleRule drawnOn(double tone, int background, double contrast) {
  return RoleRule{tone, false, background, contrast, std::nullopt};
}
// An accent or its container: both are drawn on the surfaces and hold a distance to each other.
constexpr RoleRule accentRole(double tone, double contrast, TonePair pair) {
  return RoleRule{tone, true, kTextBackground, contrast, pair};
}

using P = SchemePalettes;
using S = ColorScheme;

// The light scheme at standard contrast. Tones are L*; contrasts are WCAG ratios: 4.5 for text,
// 3 for large text and outlines that must be seen, 7 for text on its own accent.
constexpr std::array<RoleEntry, kRoleCount> kRoles{{
    {&S::primary, &P::primary, accentRole(40, 4.5, accentPair(kPrimaryContainer, kPrimary))},
    {&S::onPrimary, &P::primary, drawnOn(100, kPrimary, 7.0)},
    {&S::primaryContainer, &P::primary, accentRole(90, 1.0, accentPair(kPrimaryContainer, kPrimary))},
    {&S::onPrimaryContainer, &P::primary, drawnOn(30, kPrimaryContainer, 4.5)},
    {&S::inversePrimary, &P::primary, drawnOn(80, kInverseSurface, 4.5)},
    {&S::secondary, &P::secondary, accentRole(40, 4.5, accentPair(kSecondaryContainer, kSecondary))},
    {&S::onSecondary, &P::secondary, drawnOn(100, kSecondary, 7.0)},
    {&S::secondaryContainer, &P::secondary, accentRole(90, 1.0, accentPair(kSecondaryContainer, kSecondary))},
    {&S::onSecondaryContainer, &P::secondary, drawnOn(30, kSecondaryContainer, 4.5)},
    {&S::tertiary, &P::tertiary, accentRole(40, 4.5, accentPair(kTertiaryContainer, kTertiary))},
    {&S::onTertiary, &P::tertiary, drawnOn(100, kTertiary, 7.0)},
    {&S::tertiaryContainer, &P::tertiary, accentRole(90, 1.0, accentPair(kTertiaryContainer, kTertiary))},
    {&S::onTertiaryContainer, &P::tertiary, drawnOn(30, kTertiaryContainer, 4.5)},
    {&S::error, &P::error, accentRole(40, 4.5, accentPair(kErrorContainer, kError))},
    {&S::onError, &P::error, drawnOn(100, kError, 7.0)},
    {&S::errorContainer, &P::error, accentRole(90, 1.0, accentPair(kErrorContainer, kError))},
    {&S::onErrorContainer, &P::error, drawnOn(30, kErrorContainer, 4.5)},
    {&S::background, &P::neutral, surfaceRole(98)},
    {&S::onBackground, &P::neutral, drawnOn(10, kBackground, 3.0)},
    {&S::surface, &P::neutral, surfaceRole(98)},
    {&S::onSurface, &P::neutral, drawnOn(10, kTextBackground, 7.0)},
    {&S::surfaceVariant, &P::neutralVariant, surfaceRole(90)},
    {&S::onSurfaceVariant, &P::neutralVariant, drawnOn(30, kTextBackground, 4.5)},
    {&S::inverseSurface, &P::neutral, surfaceRole(20)},
    {&S::inverseOnSurface, &P::neutral, drawnOn(95, kInverseSurface, 7.0)},
    {&S::outline, &P::neutralVariant, drawnOn(50, kTextBackground, 3.0)},
    {&S::outlineVariant, &P::neutralVariant, drawnOn(80, kTextBackground, 1.0)},
    {&S::shadow, &P::neutral, plainRole(0)},
    {&S::scrim, &P::neutral, plainRole(0)},
    {&S::surfaceTint, &P::primary, surfaceRole(40)},
    {&S::surfaceDim, &P::neutral, surfaceRole(87)},
    {&S::surfaceBright, &P::neutral, surfaceRole(98)},
    {&S::surfaceContainerLowest, &P::neutral, surfaceRole(100)},
    {&S::surfaceContainerLow, &P::neutral, surfaceRole(96)},
    {&S::surfaceContainer, &P::neutral, surfaceRole(94)},
    {&S::surfaceContainerHigh, &P::neutral, surfaceRole(92)},
    {&S::surfaceContainerHighest, &P::neutral, surfaceRole(90)},
}};

// A row left out would leave a role unset; a row given twice would leave another one unset.
constexpr bool everyRoleExactlyOnce() {
  for (int i = 0; i < kRoleCount; ++i) {
    if (kRoles[i].field == nullptr || kRoles[i].palette == nullptr) return false;
    for (int j = 0; j < i; ++j) {
      if (kRoles[i].field == kRoles[j].field) return false;
    }
  }
  return true;
}
static_assert(everyRoleExactlyOnce(), "the role table must set each ColorScheme field exactly once");

}  // namespace

ColorScheme ColorScheme::lightFromSeed(std::uint32_t seedArgb) {
  return lightFromPalettes(SchemePalettes::tonalSpot(seedArgb));
}

ColorScheme ColorScheme::lightFromPalettes(const SchemePalettes& palettes) {
  std::array<RoleRule, kRoleCount> rules;
  for (int i = 0; i < kRoleCount; ++i) rules[i] = kRoles[i].rule;
  const std::vector<double> tones = color::resolveRoleTones(rules);

  ColorScheme scheme{};
  for (int i = 0; i < kRoleCount; ++i) {
    scheme.*(kRoles[i].field) = (palettes.*(kRoles[i].palette)).tone(tones[i]);
  }
  return scheme;
}

}  // namespace tk
