#include "core/input_context.h"

#include <gtest/gtest.h>

#include <string>

#include "common/stops.h"
#include "io/stop.h"

namespace aq {
namespace {

// One rule for every input error: a stop that carries a message gains the context as its last
// line and still goes where it was going; a stop already written passes untouched.
TEST(ReadInContext, AddsTheContextLineToEveryStopWithAMessage) {
  struct Case {
    int unit;
    const char* expected;
  } cases[] = {
      {kListing, " BAD FIELD\n WELL ENTRY 3"},
      {kConsole, " BAD FIELD\n WELL ENTRY 3"},
      {7, " BAD FIELD\n WELL ENTRY 3"},
      {kNoMessage, " BAD FIELD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    auto stop = testing::stopOf(
        [&] { readInContext(" WELL ENTRY 3", [&] { throw Stop(" BAD FIELD", c.unit); }); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, c.expected);
    EXPECT_EQ(stop->unit, c.unit);
  }
}

// A context given as a function is made only when the read fails, and names the record the same
// way as a context given as text.
TEST(ReadInContext, ContextFunctionIsCalledOnlyOnFailure) {
  int made = 0;
  auto name = [&] {
    ++made;
    return std::string("THE PERIOD RECORD");
  };
  readNamedRecord(name, [] {});
  EXPECT_EQ(made, 0);
  auto stop = testing::stopOf(
      [&] { readNamedRecord(name, [] { throw Stop(" END OF FILE", kListing); }); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(stop->message, " END OF FILE\n WHILE READING THE PERIOD RECORD");
  auto fromText = testing::stopOf([&] {
    readNamedRecord("THE PERIOD RECORD", [] { throw Stop(" END OF FILE", kListing); });
  });
  ASSERT_TRUE(fromText);
  EXPECT_EQ(fromText->message, stop->message);
}

}  // namespace
}  // namespace aq
