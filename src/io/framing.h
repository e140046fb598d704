#pragma once
// The record framing of every binary file: a 0xFD byte at the start of the file, then records
// of a little-endian length header, the data, and a big-endian trailer that lets a reader
// walk the file backwards.
#include <cstddef>
#include <span>

#include "io/units.h"

namespace aq {

struct BinaryPart {
  const void* data;
  std::size_t size;  // bytes
};

// Writes one record made of the parts in order. lengthFixed: the record holds only scalars
// and fixed-length text, so its header is minimal and written first; otherwise a 4-byte
// header is reserved and filled in when the record is complete. The file's leading 0xFD is
// written before the first record of a new file.
void writeRecord(UnitFile& file, std::span<const BinaryPart> parts, bool lengthFixed);

struct BinaryTarget {
  void* data;
  std::size_t size;  // bytes
};

// Reads the next record into the targets in order (0xFD framed or 0xFC escaped form, known
// from the file's first byte). A record longer than the targets has its rest skipped; one
// shorter than the targets, an unknown first byte or the end of the file stops the run with
// a message naming the unit.
void readRecord(UnitFile& file, std::span<const BinaryTarget> targets);

}  // namespace aq
