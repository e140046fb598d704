#pragma once
// Names the record being read in an input error, so the message says both where in the file
// the reading failed (from the reader) and what the record was meant to hold.
#include <string>
#include <string_view>
#include <utility>

#include "io/stop.h"

namespace aq {

template <class Read>
void readNamedRecord(std::string_view record, Read&& read) {
  try {
    std::forward<Read>(read)();
  } catch (const Stop& stop) {
    if (stop.unit != kListing) throw;
    throw Stop(stop.message + "\n WHILE READING " + std::string(record), kListing);
  }
}

}  // namespace aq
