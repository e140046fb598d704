/*
 * Steps through a binary result file one record at a time, keeping the current record's bytes in
 * data_ for the accessors to decode by byte offset. next() also keeps the record's number and
 * starting byte, which fail() puts into its message. Until a record has been read, the accessors
 * give only their fallback values.
 */
#include "dump/record_file.h"

#include <cstring>

#include "io/framing.h"
#include "io/stop.h"

namespace aq::dump {

namespace {

constexpr int kDumpUnit = 1;

// The framing reader's messages open with the unit; the dump names the file itself.
std::string withoutLeadingBlank(const std::string& text) {
  return !text.empty() && text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace

RecordFile::RecordFile(const std::string& path) : path_(path) {
  try {
    file_ = &units_.open(kDumpUnit, path, FileForm::Unformatted, FileAccess::Sequential, 0,
                         FileStatus::Old);
  } catch (const Stop& stop) {
    throw DumpError(path + ": cannot be opened (" + withoutLeadingBlank(stop.message) + ")");
  }
}

bool RecordFile::next() {
  // The file's first byte is its form mark, so its first record begins at byte 1.
  offset_ = file_->position();
  if (offset_ == 0) offset_ = 1;
  // Counted before the read, so a damaged record, or one missing at the end, is reported under its
  // own number.
  ++number_;
  try {
    if (readWholeRecord(*file_, data_)) return true;
  } catch (const Stop& stop) {
    fail(withoutLeadingBlank(stop.message));
  }
  data_.clear();
  return false;
}

void RecordFile::failAtEnd(std::string_view what) const {
  fail("the file ends where " + std::string(what) + " should follow");
}

// A record too short for the four bytes gives 0, not an error: with 10 bytes, an integer can start
// at byte 6 but not at byte 7.
std::int32_t RecordFile::intAt(std::size_t byte) const {
  std::int32_t v = 0;
  if (byte + 4 <= data_.size()) std::memcpy(&v, data_.data() + byte, 4);
  return v;
}

float RecordFile::realAt(std::size_t byte) const {
  float v = 0;
  if (byte + 4 <= data_.size()) std::memcpy(&v, data_.data() + byte, 4);
  return v;
}

std::string RecordFile::labelAt(std::size_t byte) const {
  if (byte + 16 > data_.size()) return {};
  return std::string(reinterpret_cast<const char*>(data_.data() + byte), 16);
}

bool RecordFile::textAt(std::size_t byte) const {
  if (byte + 16 > data_.size()) return false;
  for (std::size_t i = byte; i < byte + 16; ++i) {
    // Blank through tilde in ASCII. A small binary integer fails here because its high bytes are
    // 0.
    if (data_[i] < 0x20 || data_[i] > 0x7E) return false;
  }
  return true;
}

void RecordFile::expectSize(std::size_t bytes, std::string_view what) const {
  if (data_.size() != bytes) {
    fail(std::string(what) + " should hold " + std::to_string(bytes) +
         " bytes, but the record holds " + std::to_string(data_.size()));
  }
}

// The size is checked before anything is written, so a record of the wrong length throws with
// `out` unchanged; three values need exactly 12 bytes.
template <class Value>
void RecordFile::values(std::size_t count, std::vector<Value>& out, std::string_view what) const {
  static_assert(sizeof(Value) == 4);
  expectSize(4 * count, what);
  out.resize(count);
  if (count > 0) std::memcpy(out.data(), data_.data(), 4 * count);
}

void RecordFile::reals(std::size_t count, std::vector<float>& out, std::string_view what) const {
  values(count, out, what);
}

void RecordFile::ints(std::size_t count, std::vector<std::int32_t>& out,
                      std::string_view what) const {
  values(count, out, what);
}

void RecordFile::fail(const std::string& what) const {
  throw DumpError(path_ + ": record " + std::to_string(number_) + " at byte " +
                  std::to_string(offset_) + ": " + what);
}

}  // namespace aq::dump
