#pragma once
// Scratch files of the tests: a fresh directory of a test's own, a text file written whole, and
// the whole text of a file read back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace aq::testing {

// A directory under the temporary directory, emptied first so every run starts clean.
inline std::filesystem::path freshDirectory(const std::string& leaf) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / leaf;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeFile(const std::filesystem::path& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// The whole file; empty when there is none.
inline std::string fileText(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace aq::testing
