// Reading a layer of 1,000,000 reals in free form, ten values to a line, as an array read
// with the format (FREE) does; and the same count of integers, as a boundary array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "io/freeform.h"
#include "io/units.h"

namespace {

constexpr std::size_t kValues = 1000000;
constexpr std::size_t kPerLine = 10;

// Writes the values to a scratch file, kPerLine to a line.
std::string writeSample(const std::string& name, bool integers) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  for (std::size_t n = 0; n < kValues; ++n) {
    if (integers) {
      std::fprintf(f, " %d", static_cast<int>(n % 7) - 1);
    } else {
      std::fprintf(f, " %.4f", 100.0 + 0.0137 * static_cast<double>(n % 9973));
    }
    if ((n + 1) % kPerLine == 0) std::fputc('\n', f);
  }
  std::fclose(f);
  return name;
}

void reportPerValue(benchmark::State& state) {
  state.counters["time/value"] = benchmark::Counter(
      static_cast<double>(kValues), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

template <class T>
void readLayer(benchmark::State& state, bool integers) {
  const std::string name =
      writeSample(integers ? "/tmp/aquiron_free_bench_int.txt" : "/tmp/aquiron_free_bench.txt",
                  integers);
  std::vector<T> layer(kValues);
  aq::UnitTable units;
  aq::UnitFile& file = units.open(40, name);
  for (auto _ : state) {
    file.rewind();
    aq::readFreeRecord(file, std::span<T>(layer));
    benchmark::DoNotOptimize(layer.data());
  }
  reportPerValue(state);
}

void BM_FreeFormReals(benchmark::State& state) { readLayer<float>(state, false); }
void BM_FreeFormIntegers(benchmark::State& state) { readLayer<std::int32_t>(state, true); }

BENCHMARK(BM_FreeFormReals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeFormIntegers)->Unit(benchmark::kMillisecond);

}  // namespace
