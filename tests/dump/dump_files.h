#pragma once
// Helpers of the dump tests: the dump of a file as text, and a framed file rewritten in the
// older escaped form, built here from the length headers so it does not lean on the reader.
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "io/binary_file.h"

namespace aq::testing {

struct DumpResult {
  int status = -1;
  std::string out, err;
};

inline DumpResult dumpOf(const std::string& path, bool summary = false) {
  std::ostringstream out, err;
  DumpResult r;
  r.status = dump::dumpFile(path, summary, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The records of a framed file, found from their length headers, in the escaped form.
inline Bytes escapedCopy(const Bytes& framed) {
  std::vector<Bytes> records;
  std::size_t at = 1;
  while (at < framed.size()) {
    const std::size_t headerBytes = (framed[at] & 3u) + 1;
    std::size_t encoded = 0;
    for (std::size_t i = 0; i < headerBytes; ++i) encoded |= std::size_t{framed[at + i]} << (8 * i);
    const std::size_t length = encoded >> 2;
    const std::size_t back = length + headerBytes;
    const std::size_t trailerBytes = back < 64 ? 1 : back < 16384 ? 2 : back < 4194304 ? 3 : 4;
    const auto data = framed.begin() + static_cast<std::ptrdiff_t>(at + headerBytes);
    records.emplace_back(data, data + static_cast<std::ptrdiff_t>(length));
    at += back + trailerBytes;
  }
  return escapedForm(records);
}

}  // namespace aq::testing
