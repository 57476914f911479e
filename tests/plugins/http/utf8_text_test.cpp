/*
 * Checks that decodeUtf8Lossy passes well-formed UTF-8 through unchanged, NUL included, and turns
 * each maximal invalid subpart into one U+FFFD, by comparing its result with the exact bytes in a
 * table of cases.
 */
#include "plugins/http/library/utf8_text.h"

#include <gtest/gtest.h>

namespace tokbell {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, ReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(decodeUtf8Lossy(GetParam().bytes), GetParam().text);
}

// E4 B8 validly starts a three-byte sequence, so the pair gives one U+FFFD; 80 may not follow E0,
// so E0 80 AF gives three. The literal is split after \x80 because a following b would be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Decoding,
    ::testing::Values(Utf8Case{"ascii", "1.2.0", "1.2.0"}, Utf8Case{"empty", "", ""},
                      Utf8Case{"two_three_four_bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x90\x9F",
                               "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x90\x9F"},
                      Utf8Case{"stray_continuation",
                               "a\x80"
                               "b",
                               "a" + kFffd + "b"},
                      Utf8Case{"invalid_lead_ff",
                               "1.\xFF"
                               "2",
                               "1." + kFffd + "2"},
                      Utf8Case{"overlong_c0", "\xC0\xAF", kFffd + kFffd},
                      Utf8Case{"overlong_e0", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
                      Utf8Case{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                      Utf8Case{"beyond_10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
                      Utf8Case{"largest_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      Utf8Case{"truncated_three_byte",
                               "\xE4\xB8"
                               "x",
                               kFffd + "x"},
                      Utf8Case{"truncated_at_end", "ok\xF0\x9F\x90", "ok" + kFffd},
                      Utf8Case{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<Utf8Case>& tested) { return tested.param.name; });

}  // namespace
}  // namespace tokbell
