// The matrix solvers on a 100 x 100 x 100 grid (and 100 x 100 x 10 where an argument says
// so): one outer iteration of the strongly implicit procedure on confined layers, and conjugate-gradient calls and full steady solves on a
// heterogeneous aquifer with a pumping well and a constant-head face, for each preconditioner.
// Each is set beside a yardstick: one plain streaming read of exactly the arrays an iteration
// touches, itself checked against a STREAM-style triad measured in the same benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/sim.h"
#include "core/slots.h"
#include "solver_bench_model.h"
#include "solvers/pcg.h"
#include "solvers/sip.h"

namespace {

using namespace aq::bench;

void BM_SipOuterIteration(benchmark::State& state) {
  aq::Sip sip;
  BenchModel m(aq::kSIP, "     10000         5\n       1.0    1.0E-9         0    0.0005         0\n",
               static_cast<int>(state.range(0)));
  aq::sipAllocate(m.sim, sip);
  m.sim.MXITER = 1 << 30;  // never the end of the step: no report
  if (!m.sim.pool.create()) state.SkipWithError("pool");
  aq::sipReadPrepare(m.sim, sip);
  m.fill(false);
  std::vector<Bytes> arrays = equationBytes(m);
  addBytes(arrays, m.sim.view(sip.upperCol));
  addBytes(arrays, m.sim.view(sip.upperRow));
  addBytes(arrays, m.sim.view(sip.upperLay));
  addBytes(arrays, m.sim.view(sip.sipChange));
  timeOuterIterations(state, m, measureYardstick(arrays), [&] { aq::sipSolve(m.sim, sip); });
}

struct PcgBench {
  aq::Pcg pcg;
  BenchModel m;
  Yardstick yard;

  PcgBench(int type, int mxiter, int inner, const char* crit, int layers = kSide)
      : m(aq::kPCG, records(type, mxiter, inner, crit), layers) {
    aq::pcgAllocate(m.sim, pcg);
    m.sim.pool.create();
    aq::pcgReadPrepare(m.sim, pcg);
    m.fill(true);
    std::vector<Bytes> arrays = equationBytes(m);
    addBytes(arrays, m.sim.view(pcg.pcgWork));
    addBytes(arrays, m.sim.view(pcg.pcgPrecond));
    addBytes(arrays, m.sim.view(pcg.pcgDirection));
    if (type != 2) addBytes(arrays, m.sim.view(pcg.cholDiag));
    yard = measureYardstick(arrays);
    m.restartHeads();
    m.formulate();
  }

  static std::string records(int type, int mxiter, int inner, const char* crit) {
    char text[160];
    std::snprintf(text, sizeof text, "%10d%10d%10d\n%10s%10s%10s%10d%10d%10d%10s\n", mxiter, inner,
                  type, crit, crit, "1.0", 0, 0, 2, "1.0");
    return text;
  }
};

// One inner iteration: the time of a call of eleven inner iterations less that of a call of
// one, over ten (the set-up of the call and the factor are left out).
void BM_PcgInnerIteration(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const int layers = static_cast<int>(state.range(1));
  PcgBench one(type, 1 << 16, 1, "0.0", layers);
  PcgBench eleven(type, 1 << 16, 11, "0.0", layers);
  QuietConsole quiet(one.m.sim);
  QuietConsole quietToo(eleven.m.sim);
  auto timedCall = [](PcgBench& b) {
    b.m.restartHeads();
    b.m.formulate();
    b.m.sim.iterIndex = 1;
    const auto start = std::chrono::steady_clock::now();
    aq::pcgSolve(b.m.sim, b.pcg);
    return secondsSince(start);
  };
  double seconds = 0;
  for (auto _ : state) {
    const double marginal = (timedCall(eleven) - timedCall(one)) / 10.0;
    state.SetIterationTime(marginal);
    seconds += marginal;
  }
  reportAgainst(state, eleven.yard, seconds, static_cast<double>(state.iterations()));
}

// A steady solve from the starting heads to closure 1e-6 on head change and residual.
void BM_PcgSteadySolve(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  PcgBench b(type, 50, 400, "1.0E-6");
  QuietConsole quiet(b.m.sim);
  int calls = 0, total = 0;
  double seconds = 0, inner = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.m.restartHeads();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    calls = 0;
    total = 0;
    for (b.m.sim.iterIndex = 1; b.m.sim.iterIndex <= b.m.sim.MXITER; ++b.m.sim.iterIndex) {
      b.m.formulate();
      aq::pcgSolve(b.m.sim, b.pcg);
      ++calls;
      // The end-of-step report clears the count; a converging call is one inner iteration.
      if (b.m.sim.converged == 1) {
        total += 1;
        break;
      }
      total = b.pcg.innerIterTotal;
    }
    seconds += secondsSince(start);
    inner += total;
    if (b.m.sim.converged != 1) state.SkipWithError("not converged");
  }
  state.counters["calls"] = calls;
  reportAgainst(state, b.yard, seconds, inner);
}

BENCHMARK(BM_SipOuterIteration)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PcgInnerIteration)
    ->Args({1, 100})
    ->Args({2, 100})
    ->Args({3, 100})
    ->Args({1, 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_PcgSteadySolve)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
