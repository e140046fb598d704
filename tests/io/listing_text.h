#pragma once
// Helpers for tests that compare what was written to the listing: a short scratch-file prefix
// per test, the text of a file, and the text with the blanks that end its lines taken away.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/scratch_files.h"

namespace aq::testing {

// A prefix for this test's scratch files, short enough for an 80-character input line and
// distinct for each test so that tests run side by side do not share files.
inline std::string scratchPrefix(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::size_t id =
      std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
  return ::testing::TempDir() + tag + std::to_string(id % 1000000007) + "_";
}

// Where the blanks after the last character of a listing line end is no concern of the
// tables being compared, so both sides are compared without them.
inline std::string trimLines(const std::string& text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::size_t last = end;
    while (last > from && text[last - 1] == ' ') --last;
    out.append(text, from, last - from);
    if (end < text.size()) out.push_back('\n');
    from = end + 1;
  }
  return out;
}

}  // namespace aq::testing
