#pragma once
// A fatal condition ends the run at once. The code that detects it throws a Stop carrying
// the message; the driver writes the message where it belongs, closes every file and exits 1.
#include <stdexcept>
#include <string>

namespace aq {

inline constexpr int kConsole = 0;     // write the message to standard output
inline constexpr int kNoMessage = -1;  // the message has already been written (or there is none)
// Input and output errors found by the readers and writers: the listing once it is open,
// the console before that.
inline constexpr int kListing = -2;

struct Stop : std::runtime_error {
  // text: the whole message, lines separated by '\n', no trailing newline.
  // unit: kConsole, kNoMessage, kListing, or the file unit to write it to.
  explicit Stop(std::string text, int unit = kConsole)
      : std::runtime_error(text), message(std::move(text)), unit(unit) {}
  std::string message;
  int unit;
};

}  // namespace aq
