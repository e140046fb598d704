#pragma once
// Helpers for tests of binary files: a fresh scratch path per test and the bytes of a file.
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

}  // namespace aq::testing
