// The layout engine against the C library on a million values: printing heads in the wrap
// form of an array print (one call per row, as the array printer makes them) and reading a
// layer of values with a user format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "io/layout.h"
#include "io/units.h"

namespace {

// Must stay a multiple of kColumns: the row loops divide, 1000000 / 1000 = 1000 rows, and a
// remainder would be skipped yet still counted in the time per value.
constexpr std::size_t kValues = 1000000;
constexpr std::size_t kColumns = 1000;  // values per printed row
// The row number and ten values fill the first line; the last group then repeats, ten values a
// line, so 1000 values take 100 lines. The colon stops output once the values run out.
constexpr const char* kRowLayout = "(1X,I3,2X,1P,G11.4,9(1X,G11.4),:/(5X,10(1X,G11.4)))";

const std::vector<float>& heads() {
  static const std::vector<float> v = [] {
    std::vector<float> out(kValues);
    std::mt19937 gen(20261231);
    std::uniform_real_distribution<float> exponent(-3.0f, 6.0f);
    // Magnitudes run from 0.001 to 1000000 with either sign, so G11.4 meets both its fixed and its
    // exponent form.
    for (float& x : out) x = std::pow(10.0f, exponent(gen)) * ((gen() & 1) ? 1.0f : -1.0f);
    return out;
  }();
  return v;
}

// Reports the time per value beside the time per pass.
void perValue(benchmark::State& state) {
  // The count is scaled by the iterations, divided by the time and inverted: a 50 ms pass gives
  // 5e-8 seconds per value.
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(kValues),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LayoutWrapRows(benchmark::State& state) {
  const std::vector<float>& v = heads();
  const aq::Layout& layout = aq::compileLayout(kRowLayout);
  std::string out;
  // A full line is 125 characters and a newline for ten values, 12.6 each, so 13 avoids regrowth
  // while timing.
  out.reserve(kValues * 13);
  for (auto _ : state) {
    out.clear();
    for (std::size_t row = 0; row < kValues / kColumns; ++row) {
      const aq::OutItem items[] = {static_cast<int>(row + 1),
                                   std::span<const float>(v.data() + row * kColumns, kColumns)};
      aq::formatItems(out, layout, items);
    }
    benchmark::DoNotOptimize(out.data());
  }
  perValue(state);
}
BENCHMARK(BM_LayoutWrapRows)->Unit(benchmark::kMillisecond);

void BM_SnprintfE(benchmark::State& state) {
  const std::vector<float>& v = heads();
  std::string out;
  out.resize(kValues * 13);
  for (auto _ : state) {
    char* p = out.data();
    // Each number takes 11 characters, and the next one overwrites its terminating null.
    for (float x : v) p += std::snprintf(p, 16, "%11.4E", static_cast<double>(x));
    benchmark::DoNotOptimize(out.data());
  }
  perValue(state);
}
BENCHMARK(BM_SnprintfE)->Unit(benchmark::kMillisecond);

void BM_LayoutRead10F8(benchmark::State& state) {
  const std::string name = "/tmp/aquiron_layout_bench.dat";
  {
    // The inner scope closes the stream, flushing the file before the unit opens it.
    std::ofstream f(name);
    const std::vector<float>& v = heads();
    char field[32];
    for (std::size_t i = 0; i < kValues; ++i) {
      // Dividing by 1000 keeps even -1000.00 within eight columns; nothing else separates the
      // fields.
      std::snprintf(field, sizeof field, "%8.2f", static_cast<double>(v[i] / 1000.0f));
      f << field;
      if (i % 10 == 9) f << '\n';
    }
  }
  aq::UnitTable units;
  aq::UnitFile& file = units.open(11, name);
  const aq::Layout& layout = aq::compileLayout("(10F8.2)");
  std::vector<float> values(kValues);
  for (auto _ : state) {
    file.rewind();
    for (std::size_t row = 0; row < kValues / kColumns; ++row) {
      const aq::InItem targets[] = {std::span<float>(values.data() + row * kColumns, kColumns)};
      aq::readItems(file, layout, targets);
    }
    benchmark::DoNotOptimize(values.data());
  }
  perValue(state);
  std::remove(name.c_str());
}
BENCHMARK(BM_LayoutRead10F8)->Unit(benchmark::kMillisecond);

}  // namespace
