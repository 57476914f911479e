#include "engine/fence/fenced.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks that a body that returns gives its value and says nothing, and that one that throws, whatever it
// throws, gives the failed value and one line naming what could not be done.
TEST(Fenced, AnExceptionBecomesOneLineAndTheFailedValue) {
  struct Case {
    const char* name = nullptr;
    std::function<int()> body;
    int expected = 0;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"returns", [] { return 7; }, 7, ""},
      {"throws a standard exception", []() -> int { throw std::runtime_error("the disk is gone"); }, -1,
       "tokbell: cannot count the merits: the disk is gone\n"},
      {"throws something else", []() -> int { throw 3; }, -1,
       "tokbell: cannot count the merits: an exception of unknown type\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const int result = tb::fenced("count the merits", c.body, -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(result, c.expected);
  }
}

// Checks that without a failed value the result is value-initialised, and that a body without a result
// only reports.
TEST(Fenced, WithoutAFailedValueGivesZeroOrNothing) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tb::fenced("read the key", []() -> int { throw std::logic_error("no key"); }), 0);
  bool ran = false;
  tb::fenced("draw a frame", [&] {
    ran = true;
    throw std::bad_alloc();
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tokbell: cannot read the key: no key\ntokbell: cannot draw a frame: std::bad_alloc\n");
}

}  // namespace
