/*
 * Feeds version strings to shownVersion and compares what comes out with the exact text expected.
 * The rows cover three steps: invisible and control characters are dropped, invalid bytes become
 * U+FFFD, and what remains is cut at 64 characters with an ellipsis. Several rows pin how the
 * steps interact, above all that dropped characters do not use up the limit.
 */
#include "app/util/shown_version.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tokbell {
namespace {

// Repeats a whole string, which the std::string fill constructor cannot do for a character of
// several bytes. Zero times gives an empty string.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

struct ShownCase {
  std::string name;
  std::string latest;
  std::string shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const ShownCase& c, std::ostream* out) {
  *out << c.name;
}

class ShownVersion : public ::testing::TestWithParam<ShownCase> {};

// Checks what the prompt shows of a version, and that it is always UTF-8 of at most the limit and an
// ellipsis.
TEST_P(ShownVersion, FiltersAndCuts) {
  const ShownCase& c = GetParam();
  const std::string shown = shownVersion(c.latest);
  EXPECT_EQ(shown, c.shown);
  // Stops the test on invalid text, since the character count below is only meaningful for valid
  // UTF-8.
  ASSERT_TRUE(g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr));
  EXPECT_LE(g_utf8_strlen(shown.data(), static_cast<gssize>(shown.size())),
            static_cast<glong>(kShownVersionLength + 1));
}

// The 64 is written out, not taken from kShownVersionLength, so a change of the limit has to be
// made here and in the rows below too.
const std::string k64 = repeat("9", 64);
const std::string kEllipsis = "\u2026";

// Filtering comes before counting: 63 separators, X, a separator and Y are 66 characters, yet the
// result is XY with no ellipsis. Only the control character itself goes, so ESC followed by [31m
// leaves [31m. The NUL literal is split because \0 directly followed by 2 would be read as one
// octal escape, and its length of 4 keeps the NUL from ending the string.
INSTANTIATE_TEST_SUITE_P(
    Versions, ShownVersion,
    ::testing::Values(
        ShownCase{"plain", "1.2.0", "1.2.0"}, ShownCase{"empty", "", ""},
        ShownCase{"spaces_and_letters_stay", "V2 beta 3", "V2 beta 3"},
        ShownCase{"right_to_left_letters_stay", "\u05D0\u05D1 1.0", "\u05D0\u05D1 1.0"},
        ShownCase{"override_removed", "1.0.\u202E1-\u202Cgnp", "1.0.1-gnp"},
        ShownCase{"embeddings_and_overrides_removed", "\u202A1\u202B.\u202C2\u202D.\u202E3", "1.2.3"},
        ShownCase{"isolates_removed", "\u20661\u2067.\u20682\u2069", "1.2"},
        ShownCase{"marks_removed", "\u200E1\u200F.\u061C2", "1.2"},
        ShownCase{"c0_controls_removed", "1\n.\r2\t.\x1B[31m3\x07", "1.2.[31m3"},
        ShownCase{"nul_removed",
                  std::string("1.\0"
                              "2",
                              4),
                  "1.2"},
        ShownCase{"del_and_c1_removed", "1\x7F.\u00852\u009B.\u009F3", "1.2.3"},
        ShownCase{"line_and_paragraph_separators_removed", repeat("\u2028", 63) + "X\u2029Y", "XY"},
        ShownCase{"zero_width_characters_removed", "1\u200B.\u200D2\u2060.\uFEFF3\u200C", "1.2.3"},
        ShownCase{"soft_hyphen_and_grapheme_joiner_removed", "1\u00AD.\u034F2", "1.2"},
        ShownCase{"invisible_operators_and_tags_removed", "1\u2062.\u2064\U000E00412\U000E007F", "1.2"},
        ShownCase{"interlinear_annotation_removed", "1\uFFF9.\uFFFA2\uFFFB", "1.2"},
        ShownCase{"visible_spaces_and_marks_stay", "1\u00A02\u30003 e\u0301", "1\u00A02\u30003 e\u0301"},
        ShownCase{"invalid_bytes_replaced", "1.\xFF\xC0\xAF", "1.\uFFFD\uFFFD\uFFFD"},
        ShownCase{"truncated_sequence_replaced", "1.\xE4\xB8", "1.\uFFFD\uFFFD"},
        ShownCase{"limit_exactly", k64, k64}, ShownCase{"one_past_the_limit", k64 + "9", k64 + kEllipsis},
        ShownCase{"a_mebibyte", std::string(1 << 20, '9'), k64 + kEllipsis},
        ShownCase{"counted_in_characters_not_bytes", repeat("版", 65), repeat("版", 64) + kEllipsis},
        ShownCase{"four_byte_characters_never_split", repeat("\U0001F514", 100),
                  repeat("\U0001F514", 64) + kEllipsis},
        ShownCase{"removed_characters_do_not_count", repeat("9\u202E", 64), k64},
        ShownCase{"removed_characters_past_the_limit_add_no_ellipsis", k64 + "\u202E\n", k64}),
    [](const ::testing::TestParamInfo<ShownCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace tokbell
