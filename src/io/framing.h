#pragma once
// The record framing of every binary file: a 0xFD byte at the start of the file, then records
// of a little-endian length header, the data, and a big-endian trailer that lets a reader
// walk the file backwards. Files of the older escaped form (first byte 0xFC) are read too.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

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

// The same record written piece by piece, for data gathered on the fly: the header (and the
// file's leading 0xFD when the file is new) for dataBytes bytes of data, which the caller then
// writes with file.writeBytes, exactly dataBytes of them, before writing the trailer.
// Returns the header's length, which the trailer needs.
std::size_t writeRecordHeader(UnitFile& file, std::size_t dataBytes, bool lengthFixed);
void writeRecordTrailer(UnitFile& file, std::size_t dataBytes, std::size_t headerBytes);

// Writes the first `count` elements of an array as one record whose length is not fixed in
// advance. An array with fewer elements stops the run.
template <class T>
void writeArrayRecord(UnitFile& file, std::span<const T> values, std::size_t count);

// A label as binary files hold it: exactly 16 characters, blank-padded on the right or cut.
struct Label16 {
  char text[16];
  std::string_view view() const { return {text, sizeof text}; }
};
Label16 toLabel16(std::string_view label);

struct BinaryTarget {
  void* data;
  std::size_t size;  // bytes
};

// Reads the next record into the targets in order (0xFD framed or 0xFC escaped form, known
// from the file's first byte). A record longer than the targets has its rest skipped; one
// shorter than the targets, an unknown first byte or the end of the file stops the run with
// a message naming the unit.
void readRecord(UnitFile& file, std::span<const BinaryTarget> targets);

// As readRecord, but returns false, reading nothing, when the file ends where the next record
// would begin.
bool readRecordIfAny(UnitFile& file, std::span<const BinaryTarget> targets);

// Reads the next record whole, whatever its length, into `data`; returns false, reading
// nothing, when the file ends where the next record would begin. Damage stops the run as
// readRecord does.
bool readWholeRecord(UnitFile& file, std::vector<unsigned char>& data);

[[noreturn]] void arrayTooShort(const UnitFile& file, std::size_t have, std::size_t count);

template <class T>
void writeArrayRecord(UnitFile& file, std::span<const T> values, std::size_t count) {
  if (values.size() < count) arrayTooShort(file, values.size(), count);
  const BinaryPart part{values.data(), count * sizeof(T)};
  writeRecord(file, std::span<const BinaryPart>(&part, 1), false);
}

}  // namespace aq
