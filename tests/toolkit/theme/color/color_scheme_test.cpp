// Tests of the light colour scheme derived from a seed colour.
#include "toolkit/theme/color/color_scheme.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/theme/color/color_utils.h"
#include "toolkit/theme/color/hct.h"
#include "toolkit/theme/color/scheme_palettes.h"

namespace tk {
namespace {

// Opaque ARGB, the same value as the first seed of the reference table. The palette, opacity and
// top bar tests below use it, so the expected palette numbers hold for this seed only.
constexpr std::uint32_t kBrandRed = 0xFF842029;

// Ties a role's name to a pointer to its member, so that one loop can read the same role from two
// schemes and name it when they differ.
struct RoleField {
  const char* name;
  std::uint32_t ColorScheme::*field;
};

// Both the reference test and the opacity test walk this table, so a role missing here would go
// unchecked in both. The order of the rows does not affect the results; it only sets the order in
// which failures are printed.
constexpr RoleField kRoleFields[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"surfaceTint", &ColorScheme::surfaceTint},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
};
// Works by size: 37 rows of 4 bytes make 148, which must equal the size of ColorScheme. A 38th
// role makes the struct 152 bytes and stops the build until a row is added. This relies on the
// struct holding nothing but 32-bit roles. Only the number of rows is compared, so a new row has
// to name the new member and not repeat an old one.
static_assert(sizeof(kRoleFields) / sizeof(kRoleFields[0]) * sizeof(std::uint32_t) == sizeof(ColorScheme),
              "every role of ColorScheme must be listed here");

// One seed with the full scheme it must give. The entries below use designated initialisers, which
// C++ requires in the order the members are declared, so moving a role within ColorScheme means
// moving it in each of them too.
struct SeedScheme {
  std::uint32_t seed;
  ColorScheme expected;
};

// Computed once with @material/material-color-utilities 0.4.0: SchemeTonalSpot, light, contrast
// level 0, with the package's default (2021) colour rules. Seeds: brandRed, the Material baseline purple,
// pure green and blue, yellow, magenta (its tertiary hue wraps past 360), black, white and cyan.
const SeedScheme kReferenceSchemes[] = {
    {0xFF842029,
     {
         .primary = 0xFF904A4B,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFFFDAD9,
         .onPrimaryContainer = 0xFF733335,
         .inversePrimary = 0xFFFFB3B2,
         .secondary = 0xFF775656,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFFFDAD9,
         .onSecondaryContainer = 0xFF5D3F3F,
         .tertiary = 0xFF755A2F,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFFFDEAE,
         .onTertiaryContainer = 0xFF5B431A,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFFF8F7,
         .onBackground = 0xFF221919,
         .surface = 0xFFFFF8F7,
         .onSurface = 0xFF221919,
         .surfaceVariant = 0xFFF4DDDC,
         .onSurfaceVariant = 0xFF524343,
         .inverseSurface = 0xFF382E2E,
         .inverseOnSurface = 0xFFFFEDEC,
         .outline = 0xFF857372,
         .outlineVariant = 0xFFD7C1C1,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF904A4B,
         .surfaceDim = 0xFFE8D6D5,
         .surfaceBright = 0xFFFFF8F7,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFFFF0EF,
         .surfaceContainer = 0xFFFCEAE9,
         .surfaceContainerHigh = 0xFFF6E4E3,
         .surfaceContainerHighest = 0xFFF0DEDE,
     }},
    {0xFF6750A4,
     {
         .primary = 0xFF65558F,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFE9DDFF,
         .onPrimaryContainer = 0xFF4D3D75,
         .inversePrimary = 0xFFCFBDFE,
         .secondary = 0xFF625B71,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFE8DEF8,
         .onSecondaryContainer = 0xFF4A4458,
         .tertiary = 0xFF7E5260,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFFFD9E3,
         .onTertiaryContainer = 0xFF633B48,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFDF7FF,
         .onBackground = 0xFF1D1B20,
         .surface = 0xFFFDF7FF,
         .onSurface = 0xFF1D1B20,
         .surfaceVariant = 0xFFE7E0EB,
         .onSurfaceVariant = 0xFF49454E,
         .inverseSurface = 0xFF322F35,
         .inverseOnSurface = 0xFFF5EFF7,
         .outline = 0xFF7A757F,
         .outlineVariant = 0xFFCAC4CF,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF65558F,
         .surfaceDim = 0xFFDED8E0,
         .surfaceBright = 0xFFFDF7FF,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFF8F2FA,
         .surfaceContainer = 0xFFF2ECF4,
         .surfaceContainerHigh = 0xFFECE6EE,
         .surfaceContainerHighest = 0xFFE6E0E9,
     }},
    {0xFF00FF00,
     {
         .primary = 0xFF406836,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFC0EFB0,
         .onPrimaryContainer = 0xFF285020,
         .inversePrimary = 0xFFA5D395,
         .secondary = 0xFF54634D,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFD7E8CD,
         .onSecondaryContainer = 0xFF3C4B37,
         .tertiary = 0xFF386568,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFBCEBEE,
         .onTertiaryContainer = 0xFF1E4D50,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFF8FBF1,
         .onBackground = 0xFF191D17,
         .surface = 0xFFF8FBF1,
         .onSurface = 0xFF191D17,
         .surfaceVariant = 0xFFDFE4D7,
         .onSurfaceVariant = 0xFF43483F,
         .inverseSurface = 0xFF2E322B,
         .inverseOnSurface = 0xFFEFF2E8,
         .outline = 0xFF73796E,
         .outlineVariant = 0xFFC3C8BC,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF406836,
         .surfaceDim = 0xFFD8DBD2,
         .surfaceBright = 0xFFF8FBF1,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFF2F5EB,
         .surfaceContainer = 0xFFECEFE5,
         .surfaceContainerHigh = 0xFFE6E9E0,
         .surfaceContainerHighest = 0xFFE1E4DA,
     }},
    {0xFF0000FF,
     {
         .primary = 0xFF555992,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFE0E0FF,
         .onPrimaryContainer = 0xFF3E4278,
         .inversePrimary = 0xFFBEC2FF,
         .secondary = 0xFF5C5D72,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFE1E0F9,
         .onSecondaryContainer = 0xFF444559,
         .tertiary = 0xFF78536B,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFFFD8EE,
         .onTertiaryContainer = 0xFF5E3C52,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFBF8FF,
         .onBackground = 0xFF1B1B21,
         .surface = 0xFFFBF8FF,
         .onSurface = 0xFF1B1B21,
         .surfaceVariant = 0xFFE4E1EC,
         .onSurfaceVariant = 0xFF46464F,
         .inverseSurface = 0xFF303036,
         .inverseOnSurface = 0xFFF2EFF7,
         .outline = 0xFF777680,
         .outlineVariant = 0xFFC7C5D0,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF555992,
         .surfaceDim = 0xFFDBD9E0,
         .surfaceBright = 0xFFFBF8FF,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFF5F2FA,
         .surfaceContainer = 0xFFF0ECF4,
         .surfaceContainerHigh = 0xFFEAE7EF,
         .surfaceContainerHighest = 0xFFE4E1E9,
     }},
    {0xFFFFFF00,
     {
         .primary = 0xFF616118,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFE8E78F,
         .onPrimaryContainer = 0xFF494900,
         .inversePrimary = 0xFFCBCB76,
         .secondary = 0xFF606043,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFE7E4BF,
         .onSecondaryContainer = 0xFF49482D,
         .tertiary = 0xFF3D6657,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFBFECD8,
         .onTertiaryContainer = 0xFF254E40,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFDF9EC,
         .onBackground = 0xFF1C1C14,
         .surface = 0xFFFDF9EC,
         .onSurface = 0xFF1C1C14,
         .surfaceVariant = 0xFFE6E3D1,
         .onSurfaceVariant = 0xFF48473A,
         .inverseSurface = 0xFF313128,
         .inverseOnSurface = 0xFFF4F1E3,
         .outline = 0xFF797869,
         .outlineVariant = 0xFFCAC7B6,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF616118,
         .surfaceDim = 0xFFDDDACD,
         .surfaceBright = 0xFFFDF9EC,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFF7F4E6,
         .surfaceContainer = 0xFFF1EEE0,
         .surfaceContainerHigh = 0xFFECE8DB,
         .surfaceContainerHighest = 0xFFE6E3D5,
     }},
    {0xFFFF00FF,
     {
         .primary = 0xFF804D7A,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFFFD7F5,
         .onPrimaryContainer = 0xFF653661,
         .inversePrimary = 0xFFF1B3E6,
         .secondary = 0xFF6E5869,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFF7DAEF,
         .onSecondaryContainer = 0xFF554151,
         .tertiary = 0xFF825345,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFFFDBD1,
         .onTertiaryContainer = 0xFF663C2F,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFFF7F9,
         .onBackground = 0xFF201A1E,
         .surface = 0xFFFFF7F9,
         .onSurface = 0xFF201A1E,
         .surfaceVariant = 0xFFEEDEE7,
         .onSurfaceVariant = 0xFF4E444B,
         .inverseSurface = 0xFF352E33,
         .inverseOnSurface = 0xFFFAEDF4,
         .outline = 0xFF80747C,
         .outlineVariant = 0xFFD1C2CB,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF804D7A,
         .surfaceDim = 0xFFE3D7DD,
         .surfaceBright = 0xFFFFF7F9,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFFDF0F7,
         .surfaceContainer = 0xFFF7EBF1,
         .surfaceContainerHigh = 0xFFF1E5EB,
         .surfaceContainerHighest = 0xFFECDFE5,
     }},
    {0xFF000000,
     {
         .primary = 0xFF8C4A60,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFFFD9E2,
         .onPrimaryContainer = 0xFF703348,
         .inversePrimary = 0xFFFFB1C8,
         .secondary = 0xFF74565F,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFFFD9E2,
         .onSecondaryContainer = 0xFF5A3F47,
         .tertiary = 0xFF7C5635,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFFFDCC1,
         .onTertiaryContainer = 0xFF623F20,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFFFF8F8,
         .onBackground = 0xFF22191C,
         .surface = 0xFFFFF8F8,
         .onSurface = 0xFF22191C,
         .surfaceVariant = 0xFFF2DDE1,
         .onSurfaceVariant = 0xFF514347,
         .inverseSurface = 0xFF372E30,
         .inverseOnSurface = 0xFFFDEDEF,
         .outline = 0xFF837377,
         .outlineVariant = 0xFFD5C2C6,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF8C4A60,
         .surfaceDim = 0xFFE6D6D9,
         .surfaceBright = 0xFFFFF8F8,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFFFF0F2,
         .surfaceContainer = 0xFFFAEAED,
         .surfaceContainerHigh = 0xFFF5E4E7,
         .surfaceContainerHighest = 0xFFEFDFE1,
     }},
    {0xFFFFFFFF,
     {
         .primary = 0xFF006874,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFF9EEFFD,
         .onPrimaryContainer = 0xFF004F58,
         .inversePrimary = 0xFF82D3E0,
         .secondary = 0xFF4A6267,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFCDE7EC,
         .onSecondaryContainer = 0xFF334B4F,
         .tertiary = 0xFF525E7D,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFDAE2FF,
         .onTertiaryContainer = 0xFF3B4664,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFF5FAFB,
         .onBackground = 0xFF171D1E,
         .surface = 0xFFF5FAFB,
         .onSurface = 0xFF171D1E,
         .surfaceVariant = 0xFFDBE4E6,
         .onSurfaceVariant = 0xFF3F484A,
         .inverseSurface = 0xFF2B3133,
         .inverseOnSurface = 0xFFECF2F3,
         .outline = 0xFF6F797A,
         .outlineVariant = 0xFFBFC8CA,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF006874,
         .surfaceDim = 0xFFD5DBDC,
         .surfaceBright = 0xFFF5FAFB,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFEFF5F6,
         .surfaceContainer = 0xFFE9EFF0,
         .surfaceContainerHigh = 0xFFE3E9EA,
         .surfaceContainerHighest = 0xFFDEE3E5,
     }},
    {0xFF00BCD4,
     {
         .primary = 0xFF006876,
         .onPrimary = 0xFFFFFFFF,
         .primaryContainer = 0xFFA1EFFF,
         .onPrimaryContainer = 0xFF004E59,
         .inversePrimary = 0xFF83D3E3,
         .secondary = 0xFF4A6268,
         .onSecondary = 0xFFFFFFFF,
         .secondaryContainer = 0xFFCDE7ED,
         .onSecondaryContainer = 0xFF334A50,
         .tertiary = 0xFF545D7E,
         .onTertiary = 0xFFFFFFFF,
         .tertiaryContainer = 0xFFDBE1FF,
         .onTertiaryContainer = 0xFF3C4665,
         .error = 0xFFBA1A1A,
         .onError = 0xFFFFFFFF,
         .errorContainer = 0xFFFFDAD6,
         .onErrorContainer = 0xFF93000A,
         .background = 0xFFF5FAFC,
         .onBackground = 0xFF171D1E,
         .surface = 0xFFF5FAFC,
         .onSurface = 0xFF171D1E,
         .surfaceVariant = 0xFFDBE4E6,
         .onSurfaceVariant = 0xFF3F484A,
         .inverseSurface = 0xFF2B3133,
         .inverseOnSurface = 0xFFECF2F3,
         .outline = 0xFF6F797B,
         .outlineVariant = 0xFFBFC8CA,
         .shadow = 0xFF000000,
         .scrim = 0xFF000000,
         .surfaceTint = 0xFF006876,
         .surfaceDim = 0xFFD5DBDC,
         .surfaceBright = 0xFFF5FAFC,
         .surfaceContainerLowest = 0xFFFFFFFF,
         .surfaceContainerLow = 0xFFEFF5F6,
         .surfaceContainer = 0xFFE9EFF0,
         .surfaceContainerHigh = 0xFFE3E9EB,
         .surfaceContainerHighest = 0xFFDEE3E5,
     }},
};

// Nine seeds times 37 roles make 333 comparisons, all exact: a channel off by one fails. Black and
// white are useful extremes. Neither looks coloured, yet their schemes are, because the palettes
// take the seed's hue and set their own chroma: black counts as hue 0 and gives the primary
// 0xFF8C4A60, white has a hue of about 209 and gives 0xFF006874.
TEST(ColorScheme, LightFromSeedMatchesTheReference) {
  for (const SeedScheme& reference : kReferenceSchemes) {
    const ColorScheme scheme = ColorScheme::lightFromSeed(reference.seed);
    // EXPECT lets the loop run on after a mismatch, so one run shows whether a single role or a
    // whole family of roles is off. Some roles share a value in each reference scheme: surface and
    // surfaceBright equal background, and surfaceTint equals primary. A change to one of those
    // tones should therefore show up in several lines of the output.
    for (const RoleField& role : kRoleFields) {
      // The member access in role.field binds tighter than the pointer-to-member operator, so this
      // reads scheme.*(role.field) and needs no brackets. The colours are streamed in hexadecimal
      // because the decimal values EXPECT_EQ prints by itself are hard to match against the table.
      // The manipulator affects this one message only.
      EXPECT_EQ(scheme.*role.field, reference.expected.*role.field)
          << std::hex << "seed " << reference.seed << ", " << role.name << ": got " << scheme.*role.field
          << ", want " << reference.expected.*role.field;
    }
  }
}

// Checks the tonal-spot palettes against the reference's palettes for brandRed (same package and
// settings as above): their hue and chroma and a few of their tones.
TEST(ColorScheme, TonalSpotPalettesOfBrandRed) {
  // Picks a palette by pointer to member, as RoleField does for roles. The five colours are
  // matched by index with the tones array after the table, so adding or moving a tone means
  // changing both, along with the loop bound.
  struct Case {
    const char* name;
    TonalPalette SchemePalettes::*palette;
    double hue;
    double chroma;
    std::uint32_t tones[5];  // at T0, T10, T50, T95, T100
  };
  // Five palettes follow the seed's hue of about 18.17; tertiary is turned by 60 degrees, to
  // 78.17. Their chromas are fixed at 36, 16, 24, 6 and 8, whatever the seed's own, which is about
  // 57 here. Error stays at hue 25 and chroma 84. Some tones reappear in the first reference
  // scheme: neutral T10, 0xFF221919, is its onSurface, and neutralVariant T50, 0xFF857372, is its
  // outline.
  const Case cases[] = {
      {"primary",
       &SchemePalettes::primary,
       18.169658005945532,
       36,
       {0xFF000000, 0xFF3B080D, 0xFFAD6262, 0xFFFFEDEC, 0xFFFFFFFF}},
      {"secondary",
       &SchemePalettes::secondary,
       18.169658005945532,
       16,
       {0xFF000000, 0xFF2C1515, 0xFF916E6E, 0xFFFFEDEC, 0xFFFFFFFF}},
      {"tertiary",
       &SchemePalettes::tertiary,
       78.16965800594554,
       24,
       {0xFF000000, 0xFF281900, 0xFF8F7245, 0xFFFFEEDA, 0xFFFFFFFF}},
      {"neutral",
       &SchemePalettes::neutral,
       18.169658005945532,
       6,
       {0xFF000000, 0xFF221919, 0xFF827473, 0xFFFFEDEC, 0xFFFFFFFF}},
      {"neutralVariant",
       &SchemePalettes::neutralVariant,
       18.169658005945532,
       8,
       {0xFF000000, 0xFF251818, 0xFF857372, 0xFFFFEDEC, 0xFFFFFFFF}},
      {"error", &SchemePalettes::error, 25, 84, {0xFF000000, 0xFF410002, 0xFFDE3730, 0xFFFFEDEA, 0xFFFFFFFF}},
  };
  // The two ends must be pure black and white in each palette, whatever its chroma, since no other
  // colour has those tones. T95 shows the same limit at work: primary, secondary, neutral and
  // neutralVariant all give 0xFFFFEDEC there, although they ask for chromas from 6 to 36, because
  // sRGB has room for very little chroma so close to white.
  const double tones[5] = {0, 10, 50, 95, 100};
  const SchemePalettes palettes = SchemePalettes::tonalSpot(kBrandRed);
  for (const Case& c : cases) {
    // A reference into the local palettes object, which outlives the loop. Here too the pointer to
    // member is applied after c.palette has been read.
    const TonalPalette& palette = palettes.*c.palette;
    // Hue comes out of floating-point trigonometry on the seed, and for tertiary out of an
    // addition as well, so it gets a small tolerance. Chroma is a set constant and must agree to
    // within a few units in the last place.
    EXPECT_NEAR(palette.hue(), c.hue, 1e-9) << c.name;
    EXPECT_DOUBLE_EQ(palette.chroma(), c.chroma) << c.name;
    for (int i = 0; i < 5; ++i) {
      // Tones are compared as finished 8-bit colours. This covers the step from hue, chroma and
      // tone to sRGB, including the cut in chroma where the wanted colour does not exist, which
      // the two checks above do not touch.
      EXPECT_EQ(palette.tone(tones[i]), c.tones[i]) << std::hex << c.name << " T" << std::dec << tones[i];
    }
  }
}

TEST(ColorScheme, TertiaryHueWrapsPastAFullTurn) {
  // The hue is read from the seed instead of being written out, so the test states only the
  // relation between the two hues.
  const double seedHue = Hct::fromArgb(0xFFFF00FF).hue();
  // Makes sure the case is worth testing: only a seed hue above 300 takes the sum with 60 past
  // 360. If this failed, the expectation below would ask for a negative hue, so the test stops
  // here.
  ASSERT_GT(seedHue, 300.0);
  // A seed hue of 330, for example, would give 390 before wrapping and must give 30. A palette
  // that kept 390 could still produce the right colours, as sine and cosine repeat after a full
  // turn, so the hue itself is checked.
  EXPECT_NEAR(SchemePalettes::tonalSpot(0xFFFF00FF).tertiary.hue(), seedHue + 60.0 - 360.0, 1e-9);
}

// Checks the rendered colours, not only the tones, against the contrast each pairing promises.
TEST(ColorScheme, ForegroundsReachTheirContrastInEveryScheme) {
  // The ratio is a lower bound, not an expected value, and applies to every seed in the reference
  // table.
  struct Pairing {
    const char* name;
    std::uint32_t ColorScheme::*foreground;
    std::uint32_t ColorScheme::*background;
    double ratio;
  };
  // The bounds are 4.5 for ordinary text, 7 for the main text on surfaces and on the inverse
  // surface, and 3 for outlines, which are not read as text. Dark foregrounds are paired with
  // surfaceDim because it is the darkest of the light surfaces in all nine schemes, for brandRed
  // 0xFFE8D6D5 against 0xFFF0DEDE for surfaceContainerHighest. What reaches its ratio there
  // reaches it on the lighter surfaces as well.
  const Pairing pairings[] = {
      {"onPrimary on primary", &ColorScheme::onPrimary, &ColorScheme::primary, 4.5},
      {"onPrimaryContainer on primaryContainer", &ColorScheme::onPrimaryContainer,
       &ColorScheme::primaryContainer, 4.5},
      {"onSecondary on secondary", &ColorScheme::onSecondary, &ColorScheme::secondary, 4.5},
      {"onSecondaryContainer on secondaryContainer", &ColorScheme::onSecondaryContainer,
       &ColorScheme::secondaryContainer, 4.5},
      {"onTertiary on tertiary", &ColorScheme::onTertiary, &ColorScheme::tertiary, 4.5},
      {"onTertiaryContainer on tertiaryContainer", &ColorScheme::onTertiaryContainer,
       &ColorScheme::tertiaryContainer, 4.5},
      {"onError on error", &ColorScheme::onError, &ColorScheme::error, 4.5},
      {"onErrorContainer on errorContainer", &ColorScheme::onErrorContainer, &ColorScheme::errorContainer,
       4.5},
      {"onBackground on background", &ColorScheme::onBackground, &ColorScheme::background, 4.5},
      {"onSurface on surfaceDim", &ColorScheme::onSurface, &ColorScheme::surfaceDim, 7.0},
      {"onSurface on surfaceContainerHighest", &ColorScheme::onSurface, &ColorScheme::surfaceContainerHighest,
       7.0},
      {"onSurfaceVariant on surfaceDim", &ColorScheme::onSurfaceVariant, &ColorScheme::surfaceDim, 4.5},
      {"onSurfaceVariant on surfaceVariant", &ColorScheme::onSurfaceVariant, &ColorScheme::surfaceVariant,
       4.5},
      {"inverseOnSurface on inverseSurface", &ColorScheme::inverseOnSurface, &ColorScheme::inverseSurface,
       7.0},
      {"inversePrimary on inverseSurface", &ColorScheme::inversePrimary, &ColorScheme::inverseSurface, 4.5},
      {"primary on surfaceDim", &ColorScheme::primary, &ColorScheme::surfaceDim, 4.5},
      {"error on surfaceDim", &ColorScheme::error, &ColorScheme::surfaceDim, 4.5},
      {"outline on surfaceDim", &ColorScheme::outline, &ColorScheme::surfaceDim, 3.0},
  };
  for (const SeedScheme& reference : kReferenceSchemes) {
    // The scheme is computed afresh and not taken from the expected values, so this test still
    // means something when the reference table is replaced or a role is changed on purpose.
    const ColorScheme scheme = ColorScheme::lightFromSeed(reference.seed);
    for (const Pairing& p : pairings) {
      // Rounding to 8-bit channels can move a colour slightly off its tone, and some pairs have
      // little to spare. For brandRed, primary on surfaceDim comes to about 4.6 against 4.5, and
      // outline on surfaceDim to about 3.2 against 3. The lighter colour is sometimes the
      // foreground and sometimes the background, so contrastRatio must give the same result in
      // either order.
      EXPECT_GE(color::contrastRatio(scheme.*p.foreground, scheme.*p.background), p.ratio)
          << std::hex << "seed " << reference.seed << ": " << p.name;
    }
  }
}

TEST(ColorScheme, RolesAreOpaque) {
  const ColorScheme scheme = ColorScheme::lightFromSeed(kBrandRed);
  // Shifting the unsigned value right by 24 leaves just the alpha byte, which must be 0xFF. A role
  // that was never filled in and stayed 0 would fail here under its own name, without needing a
  // reference value.
  for (const RoleField& role : kRoleFields) EXPECT_EQ(scheme.*role.field >> 24, 0xFFu) << role.name;
}

// The top bar is primary: the white titles and the merit line's antique-white text both need 4.5:1.
TEST(ColorScheme, BrandRedTopBarCarriesItsTexts) {
  // The texts' colours are fixed while the bar's colour is derived, so a change to how primary is
  // computed could break their legibility without touching either text.
  const ColorScheme scheme = ColorScheme::lightFromSeed(kBrandRed);
  // With primary at 0xFF904A4B, white reaches about 6.4:1.
  EXPECT_GE(color::contrastRatio(scheme.primary, 0xFFFFFFFF), 4.5);
  // Antique white is a little darker than white and reaches about 5.5:1, so of the two texts this
  // is the one that would fall below the bound first if primary became lighter.
  EXPECT_GE(color::contrastRatio(scheme.primary, 0xFFFAEBD7), 4.5);
}

}  // namespace
}  // namespace tk
