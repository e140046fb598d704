// Slice over-relaxation and the direct D4 solver on 100 x 100 x 10 and 100 x 100 x 100 grids of
// heterogeneous confined layers: one sweep of over-relaxation, one factorization with its
// solve, and one solve on a kept factorization, each with the pool cells the solver reserves
// and beside the yardstick of a streaming read of the arrays the call touches. Where the D4
// band does not fit in memory, what the ordering needs is reported instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/sim.h"
#include "core/slots.h"
#include "solver_bench_model.h"
#include "solvers/de4.h"
#include "solvers/de4_matrix.h"
#include "solvers/sor.h"

namespace {

using namespace aq::bench;

void reportPool(benchmark::State& state, const BenchModel& m) {
  state.counters["pool_MB"] = 4e-6 * static_cast<double>(m.solverCells());
}

void BM_SorSweep(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  aq::Sor sor;
  BenchModel m(aq::kSOR, "     10000\n       1.5    1.0E-9         0\n", layers);
  aq::sorAllocate(m.sim, sor);
  m.sim.MXITER = 1 << 30;  // never the end of the step: no report
  if (!m.sim.pool.create()) state.SkipWithError("pool");
  aq::sorReadPrepare(m.sim, sor);
  m.fill(true);
  timeOuterIterations(state, m, measureYardstick(equationBytes(m)),
                      [&] { aq::sorSolve(m.sim, sor); });
  reportPool(state, m);
}

// The arrays of a D4 call: the cell equations, the numbering, the residual and the factors
// (the band as far as the ordering uses it).
std::vector<Bytes> de4Bytes(BenchModel& m, const aq::De4& de4) {
  std::vector<Bytes> arrays = equationBytes(m);
  addBytes(arrays, m.sim.view(de4.d4EqNumber));
  addBytes(arrays, m.sim.view(de4.d4Rhs));
  const std::size_t upper = static_cast<std::size_t>(de4.upperCount) * de4.d4UpperWidth;
  addBytes(arrays, m.sim.view(de4.upperCoef).first(upper));
  addBytes(arrays, m.sim.view(de4.upperLinks).first(upper));
  addBytes(arrays,
           m.sim.view(de4.lowerBand).first(static_cast<std::size_t>(de4.lowerCount) * de4.MXBW));
  return arrays;
}

// One call without iteration: with IFREQ 3 it numbers, assembles, eliminates and solves;
// with IFREQ 1 every call after the first solves on the kept factorization.
void de4Calls(benchmark::State& state, int ifreq) {
  const int layers = static_cast<int>(state.range(0));
  aq::De4 de4;
  BenchModel m(aq::kDE4, "1 0 0 0\n" + std::to_string(ifreq) + " 2 1.0 1e-6 0\n", layers);
  aq::de4Allocate(m.sim, de4);
  if (!m.sim.pool.create()) state.SkipWithError("pool");
  aq::de4ReadPrepare(m.sim, de4);
  m.fill(true);
  m.sim.DELT = 1.0f;
  m.sim.iterIndex = 1;
  aq::de4Solve(m.sim, de4);  // the first elimination, outside the timing
  const Yardstick yard = measureYardstick(de4Bytes(m, de4));
  double seconds = 0;
  for (auto _ : state) {
    m.restartHeads();
    m.sim.stepIndex = 2;
    const auto start = std::chrono::steady_clock::now();
    aq::de4Solve(m.sim, de4);
    seconds += secondsSince(start);
  }
  reportAgainst(state, yard, seconds, static_cast<double>(state.iterations()));
  reportPool(state, m);
  state.counters["upper_eqs"] = de4.upperCount;
  state.counters["lower_eqs"] = de4.lowerCount;
  state.counters["band_width"] = de4.lowerBandWidth;
  state.counters["eliminations"] = de4.eliminations;
}

void BM_De4FactorAndSolve(benchmark::State& state) { de4Calls(state, 3); }
void BM_De4SolveOnKeptFactor(benchmark::State& state) { de4Calls(state, 1); }

// What the D4 ordering of a grid needs, found by numbering and assembling with a band of one
// entry per lower equation (only the diagonals): the counts, the band width and the cells and
// bytes of the band it would take.
void BM_De4OrderingNeeds(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  const int cells = kSide * kSide * layers;
  const int upper = (cells - 1) / 2 + 1;
  aq::De4 de4;
  BenchModel m(aq::kDE4,
               "1 " + std::to_string(upper) + " " + std::to_string(cells - upper) + " 1\n" +
                   "3 2 1.0 1e-6 0\n",
               layers);
  aq::de4Allocate(m.sim, de4);
  if (!m.sim.pool.create()) state.SkipWithError("pool");
  m.fill(true);
  const aq::CellEquations eq = aq::cellEquations(m.sim);
  aq::De4System sys;
  sys.code = de4.d4Direction;
  sys.upperWidth = de4.d4UpperWidth;
  sys.bandStride = 1;
  sys.eqNumber = m.sim.view(de4.d4EqNumber).data();
  sys.upperCoef = m.sim.view(de4.upperCoef).data();
  sys.upperLinks = m.sim.view(de4.upperLinks).data();
  sys.lowerBand = m.sim.view(de4.lowerBand).data();
  sys.rhs = m.sim.view(de4.d4Rhs).data();
  int width = 0;
  for (auto _ : state) {
    aq::de4Number(eq, sys);
    aq::de4Assemble(eq, sys, true);
    width = aq::de4LowerBandWidth(sys);
  }
  const double bandCells = static_cast<double>(sys.lowerCount) * width;
  state.counters["upper_eqs"] = sys.upperCount;
  state.counters["lower_eqs"] = sys.lowerCount;
  state.counters["band_width"] = width;
  state.counters["band_GB"] = 4e-9 * bandCells;
  state.counters["pool_GB_needed"] =
      4e-9 * (bandCells + 2.0 * upper * de4.d4UpperWidth + cells + cells + 4);
  state.counters["elim_Gflop"] = 1e-9 * bandCells * width;  // lowerCount * width^2 multiply-adds
}

BENCHMARK(BM_SorSweep)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_De4FactorAndSolve)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_De4SolveOnKeptFactor)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_De4OrderingNeeds)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
