#pragma once
// Input records in context: an input error names what the record was meant to hold (the
// package, the stress period, the record) on top of what the reader that found it says about
// the file and the line.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "io/layout.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {

// A context line given as text, or as a function that makes it.
template <class Context>
std::string contextText(Context& context) {
  if constexpr (std::is_invocable_v<Context&>) {
    return std::string(context());
  } else {
    return std::string(context);
  }
}

// Runs the read; a Stop it throws gains the context as its last line and keeps the unit it goes
// to. A stop whose message has already been written passes as it is. `context` is the line
// itself or a function that makes it; a function is called only when the read fails, so a
// record read many times pays nothing for its name.
template <class Context, class Read>
void readInContext(Context&& context, Read&& read) {
  try {
    std::forward<Read>(read)();
  } catch (const Stop& stop) {
    if (stop.unit == kNoMessage) throw;
    throw Stop(stop.message + "\n" + contextText(context), stop.unit);
  }
}

// The same context rule, the line naming what a record of the basic package or of output
// control holds: " WHILE READING " and the record's name (text, or a function that makes it).
template <class Record, class Read>
void readNamedRecord(Record&& record, Read&& read) {
  readInContext([&] { return " WHILE READING " + contextText(record); }, std::forward<Read>(read));
}

// The next line of an input file; the end of the file stops the run naming what was expected
// (text, or a function that makes it, called only at the end of the file).
template <class What>
std::string nextInputLine(UnitFile& file, What&& what) {
  std::string line;
  if (!file.readLine(line)) {
    throw Stop(formatMessage("(1X/1X,'END OF FILE ON ',A,' WHERE ',A,' WAS EXPECTED')",
                             file.describe(), contextText(what)),
               kListing);
  }
  return line;
}

}  // namespace aq
