/*
 * Runs a table of strings through printableLine and compares each result with the exact text
 * expected. Control characters, invisible format characters and invalid bytes come out as visible
 * escapes, while letters of other scripts pass unchanged. The limit rows are built from
 * kPrintableLineLength, so they follow a change of the limit.
 */
#include "app/util/printable_line.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace tokbell {
namespace {

struct LineCase {
  const char* name;
  std::string text;
  std::string printed;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintableLine : public ::testing::TestWithParam<LineCase> {};

// Checks what a diagnostic line prints as, and that it is always UTF-8 of bounded length.
TEST_P(PrintableLine, EscapesAndCuts) {
  const LineCase& c = GetParam();
  const std::string printed = printableLine(c.text);
  EXPECT_EQ(printed, c.printed);
  // Fatal, because g_utf8_strlen needs valid UTF-8. With the size passed in, a raw NUL in the
  // output fails here too.
  ASSERT_TRUE(g_utf8_validate(printed.data(), static_cast<gssize>(printed.size()), nullptr));
  EXPECT_LE(g_utf8_strlen(printed.data(), static_cast<gssize>(printed.size())),
            static_cast<glong>(kPrintableLineLength + 1));
}

const std::string kFull(kPrintableLineLength, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, PrintableLine,
    ::testing::Values(
        LineCase{"plain", "GET https://h/x failed: status 404", "GET https://h/x failed: status 404"},
        LineCase{"letters_of_any_script_stay", "版本 \u05D0 é", "版本 \u05D0 é"},
        LineCase{"title_and_clear", "a\x1B]0;owned\x07\x1B[2Jb", "a\\x1B]0;owned\\x07\\x1B[2Jb"},
        LineCase{"line_breaks", "a\r\nb\u2028c\u2029d\u0085e", "a\\x0D\\x0Ab\\u2028c\\u2029d\\x85e"},
        LineCase{"c1_and_del", "\u009B31m\x7F", "\\x9B31m\\x7F"},
        LineCase{"nul", std::string("a\0b", 3), "a\\x00b"},
        LineCase{"bidirectional_override", "1\u202E2", "1\\u202E2"},
        LineCase{"tag_beyond_the_basic_plane", "a\U000E0041b", "a\\U000E0041b"},
        LineCase{"bytes_that_are_not_utf8", "a\xFF\xC0\xE4\xB8", "a\\xFF\\xC0\\xE4\\xB8"},
        LineCase{"limit_exactly", kFull, kFull},
        LineCase{"one_past_the_limit", kFull + "y", kFull + "\u2026"},
        LineCase{"ninety_kibibytes", std::string(90 * 1024, 'x'), kFull + "\u2026"},
        LineCase{"an_escape_is_never_split", std::string(kPrintableLineLength - 2, 'x') + "\x1B",
                 std::string(kPrintableLineLength - 2, 'x') + "\u2026"}),
    [](const ::testing::TestParamInfo<LineCase>& line) { return line.param.name; });

}  // namespace
}  // namespace tokbell
