#pragma once
// The array control record that introduces every array of the input, and the messages that
// name an array. Used by the array readers only.
#include <string>
#include <string_view>

#include "io/array_read.h"
#include "io/stop.h"

namespace aq {

enum class ArrayKind { Real2D, Int2D, Real1D };

struct ArrayControl {
  int locator = 0;            // 0: constant; > 0: formatted unit; < 0: binary unit -locator
  float multiplier = 0;       // the real readers
  int intMultiplier = 0;      // the integer reader
  std::string readFormat;     // blank-padded to at least 20 characters
  int printCode = 0;          // < 0: no echo
  std::string openCloseFile;  // set when the values are in a file opened for this array alone
  std::string line;           // the record as read, and where it was read, for messages
  int lineNumber = 0;
  bool isFree() const;              // the values are read in free form
  std::string_view format() const;  // readFormat without its trailing blanks
};

// Reads and decodes the next array control record from the input unit. Every failure stops
// the run with a message naming the array, its layer, the unit and the line.
ArrayControl readArrayControl(const ArrayInput& in, ArrayKind kind, std::string_view title,
                              int layer);

// The array as messages name it: the title without its leading blanks, followed by the layer
// (layer > 0) or "FOR CROSS SECTION" (layer < 0).
std::string describeArray(std::string_view title, int layer);

// Rethrows a Stop raised while reading an array with one line in front of its message that
// says which array was being read (after the message's leading empty line, if it has one).
[[noreturn]] void stopInArray(const Stop& stop, const std::string& context);

}  // namespace aq
