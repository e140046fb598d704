// Dumping a saved 1000 x 1000 head layer as CSV and as one summary line, against the
// yardstick of a plain streaming read of the same file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dump/dump.h"
#include "io/save.h"
#include "io/units.h"

namespace {

constexpr int kCols = 1000;
constexpr int kRows = 1000;
const char* const kFile = "/tmp/aquiron_dump_bench.hds";

void writeLayer() {
  std::vector<float> heads(static_cast<std::size_t>(kCols) * kRows);
  for (std::size_t n = 0; n < heads.size(); ++n) heads[n] = 100.0f + 0.001f * (n % 9973);
  aq::UnitTable units;
  aq::saveLayerBinary(heads, "            HEAD", 1, 1, 1.0f, 1.0f, kCols, kRows, 1,
                      units.open(30, kFile, aq::FileForm::Unformatted));
}

// Counts what is written and keeps none of it, so the dump's own work is what is timed.
struct CountingBuffer : std::streambuf {
  std::size_t bytes = 0;
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int overflow(int c) override {
    ++bytes;
    return c;
  }
};

void reportPerValue(benchmark::State& state) {
  state.counters["time/value"] = benchmark::Counter(
      static_cast<double>(kCols) * kRows,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void dump(benchmark::State& state, bool summary) {
  writeLayer();
  CountingBuffer buffer;
  std::ostream out(&buffer), err(&buffer);
  for (auto _ : state) {
    if (aq::dump::dumpFile(kFile, summary, out, err) != 0) state.SkipWithError("dump failed");
  }
  benchmark::DoNotOptimize(buffer.bytes);
  reportPerValue(state);
}

void BM_DumpLayerCsv(benchmark::State& state) { dump(state, false); }
void BM_DumpLayerSummary(benchmark::State& state) { dump(state, true); }

// The yardstick: the file's bytes streamed, per value of the layer.
void BM_StreamFileBytes(benchmark::State& state) {
  writeLayer();
  aq::bench::streamFileBytes(state, kFile);
  reportPerValue(state);
}

}  // namespace

BENCHMARK(BM_DumpLayerCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpLayerSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamFileBytes)->Unit(benchmark::kMillisecond);
