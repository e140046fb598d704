#pragma once
// Helpers of the dump tests: the dump of a file as text, and a framed file rewritten in the
// older escaped form, built here from the length headers so it does not lean on the reader.
#include <sstream>
#include <string>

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

// Every record's data bytes with 0xFC and 0xFE escaped by a 0xFC, each record closed by 0xFE,
// after the file's leading 0xFC.
inline Bytes escapedCopy(const Bytes& framed) {
  Bytes out{0xFC};
  std::size_t at = 1;
  while (at < framed.size()) {
    const std::size_t headerBytes = (framed[at] & 3u) + 1;
    std::size_t encoded = 0;
    for (std::size_t i = 0; i < headerBytes; ++i) encoded |= std::size_t{framed[at + i]} << (8 * i);
    const std::size_t length = encoded >> 2;
    const std::size_t back = length + headerBytes;
    const std::size_t trailerBytes = back < 64 ? 1 : back < 16384 ? 2 : back < 4194304 ? 3 : 4;
    for (std::size_t i = at + headerBytes; i < at + headerBytes + length; ++i) {
      if (framed[i] == 0xFC || framed[i] == 0xFE) out.push_back(0xFC);
      out.push_back(framed[i]);
    }
    out.push_back(0xFE);
    at += back + trailerBytes;
  }
  return out;
}

}  // namespace aq::testing
