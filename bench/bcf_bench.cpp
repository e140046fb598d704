// The block-centred flow terms of one outer iteration on a 100 x 100 x 100 grid: all layers
// confined (type 0, transient, so every cell gets its storage term), and the same with a
// convertible top layer whose conductances follow the heads. Beside them a plain pass that
// reads and writes the same arrays once, as a memory-bandwidth yardstick; each formulate
// benchmark reports its time as a multiple of that pass ("x_bandwidth").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/sim.h"
#include "flow/bcf.h"

namespace {

constexpr int kSide = 100;

// A transient model of kSide^3 cells, every cell variable-head, heads between 40 and 60, the
// top layer (when convertible) with bottom 0 and conductivity 1.
struct BenchModel {
  aq::Sim sim;
  aq::Bcf bcf;

  explicit BenchModel(bool convertibleTop) {
    sim.numLayers = sim.numRows = sim.numCols = kSide;
    sim.numCells = kSide * kSide * kSide;
    sim.IAPART = 1;
    sim.DELT = 1.0f;
    sim.iterIndex = sim.stepIndex = sim.periodIndex = 1;
    sim.listUnit = 6;
    sim.units.open(6, "/tmp/aquiron_bcf_bench.lst");
    const std::string input = "/tmp/aquiron_bcf_bench.bcf";
    std::FILE* f = std::fopen(input.c_str(), "w");
    std::fprintf(f, "%10d%10d%10.1f%10d%10.1f%10d%10d\n", 0, 0, -999.0, 0, 1.0, 1, 0);
    for (int k = 1; k <= kSide; ++k) {
      std::fputs(k == 1 && convertibleTop ? " 1" : " 0", f);
      if (k % 40 == 0 || k == kSide) std::fputc('\n', f);
    }
    std::fclose(f);
    sim.units.open(11, input);
    sim.packageUnits[aq::kBCF] = 11;
    reserveBasic();
    aq::bcfAllocate(sim, bcf);
    if (!sim.pool.create()) std::abort();
    fillState();
  }

  void reserveBasic() {
    aq::BasicArrays& a = sim.arrays;
    aq::Pool& p = sim.pool;
    const int n = sim.numCells;
    a.headNew = p.reserve<double>(n);
    a.headOld = p.reserve<float>(n);
    a.IBOUND = p.reserve<std::int32_t>(n);
    a.condRight = p.reserve<float>(n);
    a.condFront = p.reserve<float>(n);
    a.condLower = p.reserve<float>(n - kSide * kSide);
    a.hcof = p.reserve<float>(n);
    a.RHS = p.reserve<float>(n);
    a.DELR = p.reserve<float>(kSide);
    a.DELC = p.reserve<float>(kSide);
    a.IOFLG = p.reserve<std::int32_t>(4 * kSide);
    a.BUFF = p.reserve<float>(n);
  }

  template <class T>
  void fill(const aq::PoolArray<T>& a, T v) {
    auto s = sim.view(a);
    std::fill(s.begin(), s.end(), v);
  }

  void fillState() {
    auto head = sim.view(sim.arrays.headNew);
    auto old = sim.view(sim.arrays.headOld);
    for (std::size_t c = 0; c < head.size(); ++c) {
      head[c] = 40.0 + static_cast<double>(c % 2003) * 0.01;
      old[c] = static_cast<float>(head[c]) + 0.5f;
    }
    fill(sim.arrays.IBOUND, 1);
    fill(sim.arrays.condRight, 1.0f);
    fill(sim.arrays.condFront, 1.0f);
    fill(sim.arrays.condLower, 1.0f);
    fill(sim.arrays.hcof, 0.0f);
    fill(sim.arrays.RHS, 0.0f);
    fill(sim.arrays.DELR, 10.0f);
    fill(sim.arrays.DELC, 10.0f);
    fill(sim.arrays.BUFF, 0.0f);
    fill(bcf.anisotropy, 1.0f);
    fill(bcf.primaryStorage, 1e-3f);
    fill(bcf.layers.cellBottom, 0.0f);
    fill(bcf.hydCond, 1.0f);
  }

  // The yardstick: one pass over the arrays the confined storage term touches, reading
  // IBOUND, the capacities and the old heads and updating hcof and RHS.
  void plainPass() {
    const auto ibound = sim.view(sim.arrays.IBOUND);
    const auto capacity = sim.view(bcf.primaryStorage);
    const auto old = sim.view(sim.arrays.headOld);
    auto hcof = sim.view(sim.arrays.hcof);
    auto rhs = sim.view(sim.arrays.RHS);
    const std::size_t n = ibound.size();
    for (std::size_t c = 0; c < n; ++c) {
      const float s = ibound[c] > 0 ? capacity[c] : 0.0f;
      rhs[c] -= s * old[c];
      hcof[c] -= s;
    }
  }
};

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration runs the formulate stage and, outside the timed region, the yardstick pass,
// so that both see the same machine load; the ratio of their summed times is reported.
void formulate(benchmark::State& state, bool convertibleTop) {
  auto model = std::make_unique<BenchModel>(convertibleTop);
  double formulateTime = 0, yardstickTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    aq::bcfFormulate(model->sim, model->bcf);
    formulateTime += secondsSince(t0);
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
    state.PauseTiming();
    t0 = std::chrono::steady_clock::now();
    model->plainPass();
    yardstickTime += secondsSince(t0);
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
    state.ResumeTiming();
  }
  state.counters["x_bandwidth"] = formulateTime / yardstickTime;
}

void BM_BcfFormulateConfined(benchmark::State& state) { formulate(state, false); }
void BM_BcfFormulateConvertibleTop(benchmark::State& state) { formulate(state, true); }

void BM_PlainPassYardstick(benchmark::State& state) {
  auto model = std::make_unique<BenchModel>(false);
  for (auto _ : state) {
    model->plainPass();
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
  }
}

}  // namespace

BENCHMARK(BM_BcfFormulateConfined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BcfFormulateConvertibleTop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPassYardstick)->Unit(benchmark::kMillisecond);
