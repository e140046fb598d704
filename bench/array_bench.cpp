// A layer of 1000 x 1000 cells read through the array reader (an INTERNAL control record with
// free-form values and with the format (10F8.2)), beside a plain streaming read of the same
// bytes as the yardstick, and printed with code 12 in the wrap form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bench_support.h"
#include "io/array_print.h"
#include "io/array_read.h"
#include "io/units.h"

namespace {

constexpr int kCols = 1000;
constexpr int kRows = 1000;
constexpr std::size_t kValues = static_cast<std::size_t>(kCols) * kRows;

float valueAt(std::size_t n) { return 100.0f + 0.01f * static_cast<float>(n % 9973); }

// The control record and the rows after it, ten values to a line.
std::string writeInput(const std::string& name, bool freeForm) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  std::fputs(freeForm ? "INTERNAL 1.0 (FREE) -1\n" : "INTERNAL 1.0 (10F8.2) -1\n", f);
  for (std::size_t n = 0; n < kValues; ++n) {
    std::fprintf(f, freeForm ? " %.2f" : "%8.2f", static_cast<double>(valueAt(n)));
    if ((n + 1) % 10 == 0) std::fputc('\n', f);
  }
  std::fclose(f);
  return name;
}

void reportPerValue(benchmark::State& state) {
  state.counters["time/value"] = benchmark::Counter(
      static_cast<double>(kValues),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readLayer(benchmark::State& state, bool freeForm) {
  const std::string input = writeInput(
      freeForm ? "/tmp/aquiron_array_bench_free.txt" : "/tmp/aquiron_array_bench_fixed.txt",
      freeForm);
  const std::string listing = "/tmp/aquiron_array_bench_read.lst";
  std::remove(listing.c_str());
  aq::UnitTable units;
  units.open(6, listing);
  aq::UnitFile& in = units.open(5, input);
  const aq::ArrayInput source{units, 5, 6};
  std::vector<float> layer(kValues);
  for (auto _ : state) {
    in.rewind();
    aq::readRealArray2D(source, layer, "            INITIAL HEAD", kRows, kCols, 1);
    benchmark::DoNotOptimize(layer.data());
  }
  reportPerValue(state);
}

// The yardstick: the same bytes streamed, per value of the layer.
void streamBytes(benchmark::State& state, bool freeForm) {
  const std::string input = writeInput(
      freeForm ? "/tmp/aquiron_array_bench_free.txt" : "/tmp/aquiron_array_bench_fixed.txt",
      freeForm);
  aq::bench::streamFileBytes(state, input);
  reportPerValue(state);
}

void BM_ReadLayerFree(benchmark::State& state) { readLayer(state, true); }
void BM_StreamLayerFreeBytes(benchmark::State& state) { streamBytes(state, true); }
void BM_StreamLayerFormat10F8_2Bytes(benchmark::State& state) { streamBytes(state, false); }
void BM_ReadLayerFormat10F8_2(benchmark::State& state) { readLayer(state, false); }

void BM_PrintLayerWrapCode12(benchmark::State& state) {
  std::vector<float> layer(kValues);
  for (std::size_t n = 0; n < kValues; ++n) layer[n] = valueAt(n) * ((n % 3 == 0) ? 1e3f : 1.0f);
  const std::string listing = "/tmp/aquiron_array_bench_print.lst";
  std::remove(listing.c_str());
  aq::UnitTable units;
  aq::UnitFile& out = units.open(6, listing);
  for (auto _ : state) {
    out.rewind();
    aq::printRealArrayWrap(out, layer, "            HEAD", 1, 1, kCols, kRows, 1, 12);
    out.flush();
  }
  reportPerValue(state);
}

BENCHMARK(BM_ReadLayerFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayerFormat10F8_2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamLayerFreeBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamLayerFormat10F8_2Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintLayerWrapCode12)->Unit(benchmark::kMillisecond);

}  // namespace
