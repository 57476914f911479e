/*
 * Runs a table of Content-Type texts through parseMediaType and, for those that parse, through
 * isJsonMediaType. Each row becomes a test of its own, so one wrong row does not hide the others.
 * Keeping the two answers apart lets the table tell a well-formed type that is not JSON, such as
 * text/plain, from text that is no media type, such as a bare "json".
 */
#include "plugins/http/library/media_type.h"

#include <gtest/gtest.h>

namespace tokbell {
namespace {

struct MediaTypeCase {
  const char* text;
  bool parses;
  // Compared only when the text parses; rows that must not parse carry false as a filler.
  bool json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MediaTypeCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const MediaTypeCase& c, std::ostream* out) {
  *out << "\"" << c.text << "\"";
}

class MediaTypes : public ::testing::TestWithParam<MediaTypeCase> {};

TEST_P(MediaTypes, ParseAndJsonRule) {
  const MediaTypeCase& c = GetParam();
  const auto parsed = parseMediaType(c.text);
  // ASSERT ends the row here, so text that parses against expectation is reported once and its
  // filler JSON flag is not compared.
  ASSERT_EQ(parsed.has_value(), c.parses) << c.text;
  if (parsed) {
    EXPECT_EQ(isJsonMediaType(*parsed), c.json) << c.text;
  }
}

// The JSON rows are application/json, text/json and application types ending in "+json", in any
// letter case; application/x-json has no plus sign and image/json has the wrong top-level type. In
// a="x;y\"z" the semicolon and the escaped quote belong to the quoted value and do not end the
// parameter. A lone trailing semicolon is accepted, but a parameter that is begun needs both a
// name and a value.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, MediaTypes,
    ::testing::Values(MediaTypeCase{"application/json", true, true}, MediaTypeCase{"text/json", true, true},
                      MediaTypeCase{"APPLICATION/JSON", true, true}, MediaTypeCase{"Text/Json", true, true},
                      MediaTypeCase{"application/json; charset=utf-8", true, true},
                      MediaTypeCase{"application/json;charset=\"utf-8\"", true, true},
                      MediaTypeCase{"application/json ; charset = utf-8", true, true},
                      MediaTypeCase{"application/json;", true, true},
                      MediaTypeCase{"application/json; a=\"x;y\\\"z\"; b=c", true, true},
                      MediaTypeCase{" application/problem+json ", true, true},
                      MediaTypeCase{"application/vnd.tokbell+JSON", true, true},
                      MediaTypeCase{"image/svg+xml", true, false}, MediaTypeCase{"text/plain", true, false},
                      MediaTypeCase{"application/jsonx", true, false},
                      MediaTypeCase{"application/json-seq", true, false},
                      MediaTypeCase{"image/json", true, false},
                      MediaTypeCase{"application/x-json", true, false}, MediaTypeCase{"", false, false},
                      MediaTypeCase{"json", false, false}, MediaTypeCase{"application/", false, false},
                      MediaTypeCase{"/json", false, false},
                      MediaTypeCase{"application/json/extra", false, false},
                      MediaTypeCase{"appli cation/json", false, false},
                      MediaTypeCase{"application/json charset=utf-8", false, false},
                      MediaTypeCase{"application/json; charset", false, false},
                      MediaTypeCase{"application/json; =utf-8", false, false},
                      MediaTypeCase{"application/json; charset=", false, false},
                      MediaTypeCase{"application/json; charset=\"utf-8", false, false},
                      MediaTypeCase{"application/json, text/plain", false, false},
                      MediaTypeCase{"application/(json)", false, false}));

}  // namespace
}  // namespace tokbell
