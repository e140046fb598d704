#pragma once
// What every benchmark may share: the seconds since a moment, standard output silenced while
// a run prints to it, and the yardstick of reading a file: a plain streaming read of its bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace aq::bench {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends standard output to /dev/null while it lives: the console lines of a run would drown
// the benchmark's own report. Nested silences restore in turn.
class SilentStdout {
 public:
  SilentStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~SilentStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  SilentStdout(const SilentStdout&) = delete;
  SilentStdout& operator=(const SilentStdout&) = delete;

 private:
  int saved_;
};

// The yardstick of a file read, as the benchmark's loop: the file's bytes read straight
// through in blocks of the units' buffer size, every byte touched once (summed).
inline void streamFileBytes(benchmark::State& state, const std::string& name) {
  std::vector<unsigned char> block(1 << 16);
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    unsigned sum = 0;
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), f)) > 0;) {
      for (std::size_t k = 0; k < got; ++k) sum += block[k];
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace aq::bench
