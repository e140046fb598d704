#pragma once
// Helpers for tests of binary files: a fresh scratch path per test, the bytes of a file, and
// records written in the older escaped form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/scratch_files.h"

namespace aq::testing {

using Bytes = std::vector<std::uint8_t>;

// A path in the test scratch directory, removed first so each test starts without the file.
inline std::string scratchPath(const std::string& leaf) {
  std::string name = ::testing::TempDir() + leaf;
  std::remove(name.c_str());
  return name;
}

inline Bytes fileBytes(const std::string& name) {
  const std::string text = fileText(name);
  return Bytes(text.begin(), text.end());
}

inline void writeFileBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The little-endian bytes of a 32-bit integer or real.
template <class T>
Bytes bytesOf(T value) {
  static_assert(sizeof(T) == 4);
  Bytes b(4);
  std::memcpy(b.data(), &value, 4);
  return b;
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The records stored in the older escaped form: the file's leading 0xFC, then each record's
// data bytes with 0xFC and 0xFE escaped by a 0xFC, each record closed by 0xFE.
inline Bytes escapedForm(const std::vector<Bytes>& records) {
  Bytes out{0xFC};
  for (const Bytes& r : records) {
    for (std::uint8_t b : r) {
      if (b == 0xFC || b == 0xFE) out.push_back(0xFC);
      out.push_back(b);
    }
    out.push_back(0xFE);
  }
  return out;
}

}  // namespace aq::testing
