#pragma once
// What the solver benchmarks share: a 100 x 100 grid of a given number of layers with the
// basic arrays in the pool and one solver's arrays after them, a quiet console, and the
// yardstick of an iteration: one plain streaming read of exactly the arrays it touches,
// itself checked against a STREAM-style triad measured in the same benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/sim.h"

namespace aq::bench {

constexpr int kSide = 100;

// Standard output silenced while a model solves, its console unit flushed before it is
// restored: the console lines of the inner iterations would drown the benchmark's own report.
class QuietConsole {
 public:
  explicit QuietConsole(aq::Sim& sim) : sim_(sim) {}
  ~QuietConsole() { sim_.units.at(0).flush(); }

 private:
  SilentStdout silent_;
  aq::Sim& sim_;
};

// A grid of kSide columns and rows and `layers` layers with the basic arrays in the pool, one
// solver's arrays after them, and the formulated hcof and RHS kept aside so every call can
// start from them again.
struct BenchModel {
  aq::Sim sim;
  std::vector<float> hcof, rhs;
  std::vector<double> startHead;
  std::int64_t basicEnd = 0;  // the pool's next cell after the basic arrays

  BenchModel(int solverSlot, const std::string& records, int layers = kSide) {
    sim.numCols = sim.numRows = kSide;
    sim.numLayers = layers;
    sim.numCells = kSide * kSide * layers;
    sim.periodIndex = sim.stepIndex = sim.numSteps = 1;
    sim.units.open(6, "/tmp/aquiron_solver_bench_list.txt");
    sim.listUnit = 6;
    const std::string input = "/tmp/aquiron_solver_bench_input.txt";
    std::ofstream(input) << records;
    sim.units.open(40, input, aq::FileForm::Formatted, aq::FileAccess::Sequential, 0,
                   aq::FileStatus::Old);
    sim.packageUnits[solverSlot] = 40;
    const std::int64_t n = sim.numCells;
    aq::BasicArrays& a = sim.arrays;
    a.headNew = sim.pool.reserve<double>(n);
    a.IBOUND = sim.pool.reserve<std::int32_t>(n);
    a.condRight = sim.pool.reserve<float>(n);
    a.condFront = sim.pool.reserve<float>(n);
    a.condLower = sim.pool.reserve<float>(n - kSide * kSide);
    a.hcof = sim.pool.reserve<float>(n);
    a.RHS = sim.pool.reserve<float>(n);
    basicEnd = sim.pool.next;
  }

  std::size_t at(int j, int i, int k) const {
    return (static_cast<std::size_t>(k - 1) * kSide + (i - 1)) * kSide + (j - 1);
  }

  // Cells of the pool reserved since the basic arrays: the solver's own.
  std::int64_t solverCells() const { return sim.pool.next - basicEnd; }

  // Conductances (uniform for confined layers, or varying over two orders of magnitude), a
  // constant-head first column and a pumping well near the centre.
  void fill(bool heterogeneous) {
    auto right = sim.view(sim.arrays.condRight);
    auto front = sim.view(sim.arrays.condFront);
    auto lower = sim.view(sim.arrays.condLower);
    auto ib = sim.view(sim.arrays.IBOUND);
    auto h = sim.view(sim.arrays.headNew);
    std::uint32_t seed = 12345;
    auto random = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / 16777216.0;
    };
    const int layers = sim.numLayers;
    for (int k = 1; k <= layers; ++k) {
      for (int i = 1; i <= kSide; ++i) {
        for (int j = 1; j <= kSide; ++j) {
          const std::size_t n = at(j, i, k);
          const double t = heterogeneous ? std::exp(4.6 * (random() - 0.5)) : 1.0;
          right[n] = j < kSide ? static_cast<float>(t) : 0.0f;
          front[n] = i < kSide ? static_cast<float>(0.8 * t) : 0.0f;
          if (k < layers) lower[n] = static_cast<float>(0.05 * t);
          ib[n] = j == 1 ? -1 : 1;
          h[n] = j == 1 ? 100.0 : 95.0;
        }
      }
    }
    hcof.assign(static_cast<std::size_t>(sim.numCells), 0.0f);
    rhs.assign(static_cast<std::size_t>(sim.numCells), 0.0f);
    rhs[at(kSide / 2, kSide / 2, (layers + 1) / 2)] = 500.0f;
    startHead.assign(h.begin(), h.end());
    formulate();
  }

  void formulate() {
    std::copy(hcof.begin(), hcof.end(), sim.view(sim.arrays.hcof).begin());
    std::copy(rhs.begin(), rhs.end(), sim.view(sim.arrays.RHS).begin());
  }
  void restartHeads() {
    std::copy(startHead.begin(), startHead.end(), sim.view(sim.arrays.headNew).begin());
  }
};

// The bytes an iteration must touch, as (pointer, size) pairs, one per array.
struct Bytes {
  const void* data;
  std::size_t size;
};

// Reads every element of an array once, as bits, in a loop the compiler vectorises: the
// plainest streaming read there is.
template <class Word>
inline Word readWords(const void* data, std::size_t bytes) {
  const Word* w = static_cast<const Word*>(data);
  const std::size_t count = bytes / sizeof(Word);
  Word acc = 0;
  for (std::size_t c = 0; c < count; ++c) acc |= w[c];
  return acc;
}

// The yardstick of a solver iteration: one plain streaming read of exactly the arrays the
// iteration touches, one tight loop per array, the fastest of a few passes. Beside it a
// STREAM-style triad a = b + s c over three double arrays of as many bytes in all, in the
// same benchmark, shows that the read runs at the machine's bandwidth.
struct Yardstick {
  double seconds = 0;
  double readBytesPerSecond = 0;
  double triadBytesPerSecond = 0;
};

inline Yardstick measureYardstick(const std::vector<Bytes>& arrays) {
  Yardstick y;
  std::size_t total = 0;
  for (const Bytes& a : arrays) total += a.size;
  double best = 1e30;
  for (int pass = 0; pass < 7; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& a : arrays) {
      benchmark::DoNotOptimize(readWords<std::uint64_t>(a.data, a.size));
    }
    best = std::min(best, secondsSince(start));
  }
  y.seconds = best;
  y.readBytesPerSecond = static_cast<double>(total) / best;
  const std::size_t cells = total / (3 * sizeof(double));
  std::vector<double> a(cells, 0.0), b(cells, 1.0), c(cells, 2.0);
  double bestTriad = 1e30;
  for (int pass = 0; pass < 7; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    double* __restrict out = a.data();
    const double* __restrict x = b.data();
    const double* __restrict z = c.data();
    for (std::size_t n = 0; n < cells; ++n) out[n] = x[n] + 3.0 * z[n];
    benchmark::ClobberMemory();
    bestTriad = std::min(bestTriad, secondsSince(start));
  }
  benchmark::DoNotOptimize(a.data());
  y.triadBytesPerSecond = 3.0 * sizeof(double) * static_cast<double>(cells) / bestTriad;
  return y;
}

// The arrays of the cell equations every solver iteration touches: the three conductances,
// hcof, RHS, IBOUND (single precision or 32-bit) and the double-precision heads.
inline std::vector<Bytes> equationBytes(BenchModel& m) {
  aq::Sim& s = m.sim;
  const aq::BasicArrays& a = s.arrays;
  auto bytesOf = [](auto span) { return Bytes{span.data(), span.size_bytes()}; };
  return {bytesOf(s.view(a.condRight)), bytesOf(s.view(a.condFront)), bytesOf(s.view(a.condLower)),
          bytesOf(s.view(a.hcof)),      bytesOf(s.view(a.RHS)),       bytesOf(s.view(a.IBOUND)),
          bytesOf(s.view(a.headNew))};
}

template <class T>
inline void addBytes(std::vector<Bytes>& arrays, std::span<T> view) {
  arrays.push_back(Bytes{view.data(), view.size_bytes()});
}

// Time per (inner) iteration and its ratio to the yardstick, from the seconds spent in the
// solver over all benchmark iterations.
inline void reportAgainst(benchmark::State& state, const Yardstick& yardstick, double seconds,
                          double iterations) {
  const double perIteration = iterations > 0 ? seconds / iterations : 0.0;
  state.counters["iters"] = iterations / std::max<double>(1.0, state.iterations());
  state.counters["ms_per_iter"] = 1e3 * perIteration;
  state.counters["yardstick_ms"] = 1e3 * yardstick.seconds;
  state.counters["x_yardstick"] = perIteration / yardstick.seconds;
  state.counters["read_GBps"] = 1e-9 * yardstick.readBytesPerSecond;
  state.counters["triad_GBps"] = 1e-9 * yardstick.triadBytesPerSecond;
}

// Times one call of `solve` per benchmark iteration, the calls being the successive outer
// iterations of one time step, and reports the time per call against the yardstick.
template <class Solve>
void timeOuterIterations(benchmark::State& state, BenchModel& m, const Yardstick& yard,
                         Solve solve) {
  m.restartHeads();
  int iter = 0;
  double seconds = 0;
  for (auto _ : state) {
    m.sim.iterIndex = ++iter;
    const auto start = std::chrono::steady_clock::now();
    solve();
    seconds += secondsSince(start);
  }
  reportAgainst(state, yard, seconds, static_cast<double>(iter));
}

}  // namespace aq::bench
