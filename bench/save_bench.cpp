// Saving a 1000 x 1000 layer, in binary records and as formatted text, to a scratch file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/budget_file.h"
#include "io/framing.h"
#include "io/save.h"
#include "io/units.h"

namespace {

constexpr int kCols = 1000;
constexpr int kRows = 1000;

std::vector<float> sampleLayer() {
  // One factor is widened to size_t first, so the element count is not worked out in int.
  std::vector<float> heads(static_cast<std::size_t>(kCols) * kRows);
  // The values climb in steps of 0.001 and start over after 9973 cells: cell 0 holds 100.0, cell
  // 9972 about 109.972 and cell 9973 100.0 again.
  for (std::size_t n = 0; n < heads.size(); ++n) heads[n] = 100.0f + 0.001f * (n % 9973);
  return heads;
}

// Seconds per saved value (shown with an SI prefix, "n" for nanoseconds).
void reportPerValue(benchmark::State& state) {
  // The rate flag multiplies the values of one pass by the number of passes and divides by the
  // elapsed time; the invert flag turns that into time per value. A pass of 2 ms over 1,000,000
  // values shows as 2n.
  state.counters["time/value"] = benchmark::Counter(
      static_cast<double>(kCols) * kRows,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void saveAndRewind(benchmark::State& state, bool formatted) {
  const std::vector<float> heads = sampleLayer();
  const std::string name = formatted ? "/tmp/aquiron_save_bench.txt" : "/tmp/aquiron_save_bench.bin";
  aq::UnitTable units;
  aq::UnitFile& file =
      units.open(30, name, formatted ? aq::FileForm::Formatted : aq::FileForm::Unformatted);
  for (auto _ : state) {
    // Each pass starts again at the head of the file, so the passes overwrite one layer instead of
    // growing the file.
    file.rewind();
    if (formatted) {
      aq::saveLayerFormatted(heads, "            HEAD", 1, 1, 1.0f, 1.0f, kCols, kRows, 1, file,
                             "(10G12.4)", 1);
    } else {
      aq::saveLayerBinary(heads, "            HEAD", 1, 1, 1.0f, 1.0f, kCols, kRows, 1, file);
    }
    // The flush stays inside the timed loop so that its cost counts in every pass.
    file.flush();
  }
  reportPerValue(state);
  units.close(30);
  std::remove(name.c_str());
}

void BM_SaveLayerBinary(benchmark::State& state) { saveAndRewind(state, false); }
void BM_SaveLayerFormatted(benchmark::State& state) { saveAndRewind(state, true); }

// Reading the binary layer back: the record framing's bulk path.
void BM_ReadLayerRecord(benchmark::State& state) {
  const std::vector<float> heads = sampleLayer();
  const std::string name = "/tmp/aquiron_read_bench.bin";
  aq::UnitTable units;
  aq::UnitFile& file = units.open(31, name, aq::FileForm::Unformatted);
  aq::saveLayerBinary(heads, "            HEAD", 1, 1, 1.0f, 1.0f, kCols, kRows, 1, file);
  std::vector<float> got(heads.size());
  char header[44];
  // Room for the 16-character label and seven four-byte numbers: 16 + 7 x 4 = 44 bytes.
  const aq::BinaryTarget headerTarget{header, sizeof header};
  const aq::BinaryTarget valueTarget{got.data(), got.size() * sizeof(float)};
  for (auto _ : state) {
    file.rewind();
    // The header record comes before the values in the file, so it has to be read first for the
    // second read to land on the layer.
    aq::readRecord(file, std::span<const aq::BinaryTarget>(&headerTarget, 1));
    aq::readRecord(file, std::span<const aq::BinaryTarget>(&valueTarget, 1));
    benchmark::DoNotOptimize(got.data());
  }
  reportPerValue(state);
  units.close(31);
  std::remove(name.c_str());
}

}  // namespace

BENCHMARK(BM_SaveLayerBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLayerFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayerRecord)->Unit(benchmark::kMillisecond);

namespace {

// One compact budget item per cell of a 1000 x 1000 layer: many small records.
void BM_BudgetListItems(benchmark::State& state) {
  const std::string name = "/tmp/aquiron_list_bench.cbc";
  aq::UnitTable units;
  aq::UnitFile& file = units.open(32, name, aq::FileForm::Unformatted);
  for (auto _ : state) {
    file.rewind();
    // The item count given here, kCols * kRows, must equal the number of items the loops below
    // write.
    aq::writeBudgetListHeader(1, 1, "           WELLS", file, kCols, kRows, 1, kCols * kRows,
                              nullptr, 1.0f, 1.0f, 1.0f);
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        aq::writeBudgetListItem(file, kCols, kRows, col, row, 1, 0.5f * col);
      }
    }
    file.flush();
  }
  // With one item per cell, the time per value is the time per item, the single header's share
  // being spread over a million of them.
  reportPerValue(state);
  units.close(32);
  std::remove(name.c_str());
}

}  // namespace

BENCHMARK(BM_BudgetListItems)->Unit(benchmark::kMillisecond);
