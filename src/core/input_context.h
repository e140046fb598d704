#pragma once
// Input records in context: an input error names what the record was meant to hold (the
// package, the stress period, the record) on top of what the reader that found it says about
// the file and the line.
#include <string>
#include <string_view>
#include <utility>

#include "io/layout.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {

// Runs the read; a Stop it throws gains `context` as its last line.
template <class Read>
void readInContext(const std::string& context, Read&& read) {
  try {
    read();
  } catch (const Stop& stop) {
    if (stop.unit == kNoMessage) throw;
    throw Stop(stop.message + "\n" + context, stop.unit);
  }
}

// Runs the read; a Stop it throws for the listing gains "WHILE READING record" as its last line.
template <class Read>
void readNamedRecord(std::string_view record, Read&& read) {
  try {
    std::forward<Read>(read)();
  } catch (const Stop& stop) {
    if (stop.unit != kListing) throw;
    throw Stop(stop.message + "\n WHILE READING " + std::string(record), kListing);
  }
}

// The next line of an input file; the end of the file stops the run naming what was expected.
inline std::string nextInputLine(UnitFile& file, std::string_view what) {
  std::string line;
  if (!file.readLine(line)) {
    throw Stop(formatMessage("(1X/1X,'END OF FILE ON ',A,' WHERE ',A,' WAS EXPECTED')",
                             file.describe(), what),
               kListing);
  }
  return line;
}

}  // namespace aq
