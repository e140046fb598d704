#pragma once
// A binary result file read record by record: each record's bytes, its number in the file and
// the byte where it begins, so that whatever cannot be decoded is named by record and byte.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "io/units.h"

namespace aq::dump {

// A file that cannot be decoded; the message names the file, the record and its byte.
struct DumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RecordFile {
 public:
  // Opens an existing file; one that cannot be opened throws DumpError.
  explicit RecordFile(const std::string& path);

  // Reads the next record; false at the end of the file. Damaged framing throws DumpError.
  bool next();
  // Reads the next record, which must exist: `what` names it in the message at the end. It is
  // the text itself or a function that makes it; a function is called only when the file has
  // ended, so a record read once per list item pays nothing for its numbered name.
  template <class What>
  void expectNext(const What& what) {
    if (next()) return;
    if constexpr (std::is_invocable_v<const What&>) {
      failAtEnd(what());
    } else {
      failAtEnd(what);
    }
  }

  std::size_t size() const { return data_.size(); }
  std::int32_t intAt(std::size_t byte) const;
  float realAt(std::size_t byte) const;
  // 16 bytes of text starting at `byte`, as they stand.
  std::string labelAt(std::size_t byte) const;
  // True when the 16 bytes at `byte` are printable text, as a label is.
  bool textAt(std::size_t byte) const;
  // `count` 32-bit values of the record from its start, which must hold exactly that many.
  void reals(std::size_t count, std::vector<float>& out, std::string_view what) const;
  void ints(std::size_t count, std::vector<std::int32_t>& out, std::string_view what) const;
  // Requires the record to hold exactly `bytes` bytes.
  void expectSize(std::size_t bytes, std::string_view what) const;

  [[noreturn]] void fail(const std::string& what) const;

 private:
  [[noreturn]] void failAtEnd(std::string_view what) const;
  template <class Value>
  void values(std::size_t count, std::vector<Value>& out, std::string_view what) const;

  std::string path_;
  UnitTable units_;
  UnitFile* file_ = nullptr;
  std::vector<unsigned char> data_;
  long offset_ = 0;
  int number_ = 0;
};

}  // namespace aq::dump
