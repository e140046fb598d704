#pragma once
// Fields of the model input files that tests write: fixed 10-column integers and reals, and
// rows of values for free-format arrays.
#include <cstdio>
#include <string>
#include <vector>

namespace aq::testing {

// An integer right-justified in 10 columns.
inline std::string i10(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10d", v);
  return buf;
}

// A real in 10 columns with four decimals.
inline std::string f10(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.4f", v);
  return buf;
}

// A real in 10 columns with four significant digits, fixed or exponent form.
inline std::string g10(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.4G", v);
  return buf;
}

// One line of a free-format array, each value after a blank.
inline std::string freeValues(const std::vector<double>& values) {
  std::string out;
  for (double v : values) out += " " + std::to_string(v);
  return out + "\n";
}

}  // namespace aq::testing
