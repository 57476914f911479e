/*
 * Feeds readResponseBody() a table of labels and bodies, each paired with the document it must
 * yield or with nothing where it must fail. One parameterised test runs once per row, so a new
 * case is a new row in the table. The rows cover three outcomes: parsed JSON, a body kept as a
 * JSON string, and a failure.
 */
#include "plugins/http/library/response_body.h"

#include <gtest/gtest.h>

namespace tokbell {
namespace {

struct BodyCase {
  const char* name;
  std::optional<std::string> content_type;
  std::string body;
  std::optional<nlohmann::json> document;  // nullopt: a failure
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is shown by its name and
// not as a dump of the struct's bytes.
void PrintTo(const BodyCase& c, std::ostream* out) {
  *out << c.name;
}

// nestedArrays(2) gives "[[]]", which is valid JSON at any depth above zero.
std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

class ResponseBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ResponseBody, ParsesOnlyWhatIsLabelledJson) {
  const BodyCase& c = GetParam();
  const auto document = readResponseBody(HttpResponse{200, c.content_type, c.body});
  // ASSERT stops a row whose outcome differs before *c.document could be read from an empty
  // optional.
  ASSERT_EQ(document.ok(), c.document.has_value())
      << (document.ok() ? document.value().dump() : document.error().message);
  if (document.ok()) {
    EXPECT_EQ(document.value(), *c.document);
  }
}

// An absent label and an empty one are separate rows because they end differently: text for the
// first, failure for the second. Row names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ResponseBody,
    ::testing::Values(
        BodyCase{"json_object", "application/json", R"({"version":"1"})", nlohmann::json{{"version", "1"}}},
        BodyCase{"json_labelled_empty_stays_text", "application/json", "", nlohmann::json("")},
        BodyCase{"plain_text_stays_text", "text/plain", R"({"version":"1"})",
                 nlohmann::json(R"({"version":"1"})")},
        BodyCase{"no_label_stays_text", std::nullopt, "[1]", nlohmann::json("[1]")},
        BodyCase{"invalid_bytes_replaced_in_text", "text/plain", "a\xFF", nlohmann::json("a\xEF\xBF\xBD")},
        BodyCase{"invalid_bytes_replaced_in_json", "text/json", "[\"\xC0\"]",
                 nlohmann::json::array({"\xEF\xBF\xBD"})},
        BodyCase{"broken_json_fails", "application/json", "{", std::nullopt},
        BodyCase{"trailing_garbage_fails", "application/json", "{} {}", std::nullopt},
        BodyCase{"number_beyond_a_double_fails", "application/json", R"({"version":1e400})", std::nullopt},
        BodyCase{"deep_nesting_fails", "application/json", nestedArrays(100000), std::nullopt},
        BodyCase{"nesting_at_the_limit_parses", "application/json", nestedArrays(512),
                 nlohmann::json::parse(nestedArrays(512))},
        BodyCase{"unparsable_label_fails", "application", "{}", std::nullopt},
        BodyCase{"empty_label_fails", "", "{}", std::nullopt}),
    [](const ::testing::TestParamInfo<BodyCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace tokbell
