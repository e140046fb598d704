#include "io/framing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/stop.h"

namespace aq {

static_assert(std::endian::native == std::endian::little,
              "binary files hold little-endian integers and reals, written as they lie in memory");

namespace {

constexpr int kFramedMark = 0xFD;
constexpr int kEscapedMark = 0xFC;
constexpr int kEscapedEnd = 0xFE;
// A length is stored as L * 4 + (k - 1) in at most four bytes.
constexpr std::size_t kLongestRecord = (std::size_t{1} << 30) - 1;

std::size_t minimalLengthBytes(std::size_t length) {
  if (length < 64) return 1;
  if (length < 16384) return 2;
  if (length < 4194304) return 3;
  return 4;
}

std::uint32_t encodeLength(std::size_t length, std::size_t bytes) {
  return static_cast<std::uint32_t>(length * 4 + (bytes - 1));
}

// The header is little-endian so a forward reader meets its length bytes' count first; the
// trailer big-endian so a backward reader does.
void putLittleEndian(unsigned char* out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = (value >> (8 * i)) & 0xFF;
}

void putBigEndian(unsigned char* out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = (value >> (8 * (bytes - 1 - i))) & 0xFF;
}

[[noreturn]] void ioError(const UnitFile& file, const std::string& what) {
  throw Stop(" INPUT/OUTPUT ERROR ON " + file.describe() + ": " + what, kListing);
}

std::string hexByte(int c) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[(c >> 4) & 15] + digits[c & 15];
}

std::string atByte(long offset) { return " AT BYTE " + std::to_string(offset); }

// Learns the form of a binary input file from its first byte.
void learnForm(UnitFile& file) {
  if (file.binaryForm != 0) return;
  long at = file.position();
  if (at != 0) file.seek(0);
  int first = file.readByte();
  if (at != 0) file.seek(at);
  if (first == EOF) ioError(file, "THE BINARY FILE IS EMPTY");
  if (first != kFramedMark && first != kEscapedMark) {
    ioError(file, "NOT A BINARY RECORD FILE: FIRST BYTE IS " + hexByte(first) +
                      ", NOT 0xFD OR 0xFC");
  }
  file.binaryForm = first;
}

std::size_t targetBytes(std::span<const BinaryTarget> targets) {
  std::size_t total = 0;
  for (const BinaryTarget& t : targets) total += t.size;
  return total;
}

[[noreturn]] void recordTooShort(const UnitFile& file, long start, std::size_t holds,
                                 std::size_t asked) {
  ioError(file, "THE RECORD" + atByte(start) + " HOLDS " + std::to_string(holds) +
                    " BYTES, BUT " + std::to_string(asked) + " WERE ASKED FOR");
}

[[noreturn]] void endInsideRecord(const UnitFile& file, long start) {
  ioError(file, "END OF FILE INSIDE THE RECORD" + atByte(start));
}

// The length header of a framed record; false at the end of the file when that is allowed.
bool readFramedHeader(UnitFile& file, long start, bool endAllowed, std::size_t& length,
                      std::size_t& headerBytes) {
  int first = file.readByte();
  if (first == EOF) {
    if (endAllowed) return false;
    ioError(file, "END OF FILE" + atByte(start) + " WHERE A RECORD WAS EXPECTED");
  }
  headerBytes = static_cast<std::size_t>(first & 3) + 1;
  std::uint32_t encoded = static_cast<std::uint32_t>(first);
  for (std::size_t i = 1; i < headerBytes; ++i) {
    int c = file.readByte();
    if (c == EOF) endInsideRecord(file, start);
    encoded |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  length = encoded >> 2;
  return true;
}

// The trailer repeats the distance back to the record's start; a mismatch means the file
// was cut or overwritten.
void checkFramedTrailer(UnitFile& file, long start, std::size_t length, std::size_t headerBytes) {
  std::size_t back = length + headerBytes;
  std::size_t trailerBytes = minimalLengthBytes(back);
  std::uint32_t trailer = 0;
  for (std::size_t i = 0; i < trailerBytes; ++i) {
    int c = file.readByte();
    if (c == EOF) endInsideRecord(file, start);
    trailer = (trailer << 8) | static_cast<std::uint32_t>(c);
  }
  if (trailer != encodeLength(back, trailerBytes)) {
    ioError(file, "DAMAGED RECORD" + atByte(start) + ": ITS TRAILER DOES NOT MATCH ITS LENGTH");
  }
}

bool readFramed(UnitFile& file, std::span<const BinaryTarget> targets, bool endAllowed) {
  long start = file.position();
  std::size_t length = 0, headerBytes = 0;
  if (!readFramedHeader(file, start, endAllowed, length, headerBytes)) return false;
  std::size_t asked = targetBytes(targets);
  if (asked > length) recordTooShort(file, start, length, asked);

  for (const BinaryTarget& t : targets) {
    if (file.readBytes(t.data, t.size) != t.size) endInsideRecord(file, start);
  }
  if (asked < length) file.seek(start + static_cast<long>(headerBytes + length));
  checkFramedTrailer(file, start, length, headerBytes);
  return true;
}

// A whole framed record of any length. The data grows as it arrives, so a damaged header
// that claims a huge length meets the end of the file instead of reserving that much memory.
bool readWholeFramed(UnitFile& file, std::vector<unsigned char>& data) {
  long start = file.position();
  std::size_t length = 0, headerBytes = 0;
  if (!readFramedHeader(file, start, true, length, headerBytes)) return false;
  data.clear();
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  while (data.size() < length) {
    const std::size_t at = data.size();
    const std::size_t n = std::min(kChunk, length - at);
    data.resize(at + n);
    if (file.readBytes(data.data() + at, n) != n) endInsideRecord(file, start);
  }
  checkFramedTrailer(file, start, length, headerBytes);
  return true;
}

// One data byte of an escaped record, or kEscapedEnd at the record's end.
int readEscaped(UnitFile& file, long start) {
  int c = file.readByte();
  if (c == EOF) endInsideRecord(file, start);
  if (c != kEscapedMark) return c;  // a plain data byte, or kEscapedEnd
  int next = file.readByte();
  if (next == EOF) endInsideRecord(file, start);
  if (next != kEscapedMark && next != kEscapedEnd) {
    ioError(file, "DAMAGED RECORD" + atByte(start) + ": ESCAPE BYTE 0xFC FOLLOWED BY " +
                      hexByte(next));
  }
  return next | 0x100;  // an escaped data byte, told apart from the record's end
}

bool readEscapedRecord(UnitFile& file, std::span<const BinaryTarget> targets, bool endAllowed) {
  long start = file.position();
  if (endAllowed) {
    int c = file.readByte();
    if (c == EOF) return false;
    file.seek(start);
  }
  std::size_t asked = targetBytes(targets);
  std::size_t got = 0;
  for (const BinaryTarget& t : targets) {
    auto* out = static_cast<unsigned char*>(t.data);
    for (std::size_t i = 0; i < t.size; ++i, ++got) {
      int c = readEscaped(file, start);
      if (c == kEscapedEnd) recordTooShort(file, start, got, asked);
      out[i] = static_cast<unsigned char>(c & 0xFF);
    }
  }
  while (readEscaped(file, start) != kEscapedEnd) {
  }
  return true;
}

bool readWholeEscaped(UnitFile& file, std::vector<unsigned char>& data) {
  long start = file.position();
  int c = file.readByte();
  if (c == EOF) return false;
  file.seek(start);
  data.clear();
  while ((c = readEscaped(file, start)) != kEscapedEnd) {
    data.push_back(static_cast<unsigned char>(c & 0xFF));
  }
  return true;
}

bool readAnyRecord(UnitFile& file, std::span<const BinaryTarget> targets, bool endAllowed) {
  learnForm(file);
  if (file.binaryForm == kEscapedMark) return readEscapedRecord(file, targets, endAllowed);
  return readFramed(file, targets, endAllowed);
}

}  // namespace

std::size_t writeRecordHeader(UnitFile& file, std::size_t dataBytes, bool lengthFixed) {
  if (dataBytes > kLongestRecord) {
    ioError(file, "A RECORD OF " + std::to_string(dataBytes) +
                      " BYTES IS TOO LONG FOR A BINARY FILE");
  }
  // The UnitFile ends a sequential file at its first write, so a write at position 0 starts
  // a new file, whatever the file held before.
  if (file.binaryForm != kFramedMark && file.position() == 0) {
    const unsigned char mark = kFramedMark;
    file.writeBytes(&mark, 1);
    file.binaryForm = kFramedMark;
  }
  // All the data is at hand, so the 4-byte header of a record whose length was not fixed in
  // advance is written with its final value at once.
  std::size_t headerBytes = lengthFixed ? minimalLengthBytes(dataBytes) : 4;
  unsigned char header[4];
  putLittleEndian(header, encodeLength(dataBytes, headerBytes), headerBytes);
  file.writeBytes(header, headerBytes);
  return headerBytes;
}

void writeRecordTrailer(UnitFile& file, std::size_t dataBytes, std::size_t headerBytes) {
  std::size_t back = dataBytes + headerBytes;
  std::size_t trailerBytes = minimalLengthBytes(back);
  unsigned char trailer[4];
  putBigEndian(trailer, encodeLength(back, trailerBytes), trailerBytes);
  file.writeBytes(trailer, trailerBytes);
}

void writeRecord(UnitFile& file, std::span<const BinaryPart> parts, bool lengthFixed) {
  std::size_t dataBytes = 0;
  for (const BinaryPart& p : parts) dataBytes += p.size;
  // Small records (budget list items, headers) are assembled whole and written at once: a
  // budget file may receive one for every cell of the grid.
  constexpr std::size_t kSmall = 56;
  if (dataBytes <= kSmall && file.binaryForm == kFramedMark) {
    unsigned char record[kSmall + 8];
    const std::size_t headerBytes = lengthFixed ? minimalLengthBytes(dataBytes) : 4;
    const std::size_t back = dataBytes + headerBytes;
    const std::size_t trailerBytes = minimalLengthBytes(back);
    std::size_t at = 0;
    putLittleEndian(record, encodeLength(dataBytes, headerBytes), headerBytes);
    at += headerBytes;
    for (const BinaryPart& p : parts) {
      if (p.size > 0) std::memcpy(record + at, p.data, p.size);
      at += p.size;
    }
    putBigEndian(record + at, encodeLength(back, trailerBytes), trailerBytes);
    file.writeBytes(record, at + trailerBytes);
    return;
  }
  std::size_t headerBytes = writeRecordHeader(file, dataBytes, lengthFixed);
  for (const BinaryPart& p : parts) {
    if (p.size > 0) file.writeBytes(p.data, p.size);
  }
  writeRecordTrailer(file, dataBytes, headerBytes);
}

[[noreturn]] void arrayTooShort(const UnitFile& file, std::size_t have, std::size_t count) {
  ioError(file, "AN ARRAY OF " + std::to_string(have) + " VALUES CANNOT FILL A RECORD OF " +
                    std::to_string(count));
}

Label16 toLabel16(std::string_view label) {
  Label16 out;
  for (std::size_t i = 0; i < sizeof out.text; ++i) out.text[i] = i < label.size() ? label[i] : ' ';
  return out;
}

void readRecord(UnitFile& file, std::span<const BinaryTarget> targets) {
  readAnyRecord(file, targets, false);
}

bool readRecordIfAny(UnitFile& file, std::span<const BinaryTarget> targets) {
  return readAnyRecord(file, targets, true);
}

bool readWholeRecord(UnitFile& file, std::vector<unsigned char>& data) {
  learnForm(file);
  if (file.binaryForm == kEscapedMark) return readWholeEscaped(file, data);
  return readWholeFramed(file, data);
}

}  // namespace aq
