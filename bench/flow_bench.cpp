// The aquifer flow terms of one outer iteration on a 100 x 100 x 100 grid, for block-centred
// flow and for general finite-difference flow: all layers confined (type 0, transient, so
// every cell gets its storage term), a convertible top layer whose conductances follow the
// heads, and every layer convertible with a top (type 3). Beside each a plain pass that reads
// every array the stage reads and writes every array it writes, once, as a memory-bandwidth
// yardstick; each formulate benchmark reports its time as a multiple of that pass
// ("x_bandwidth").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/sim.h"
#include "flow/bcf.h"
#include "flow/gfd.h"

namespace {

constexpr int kSide = 100;

enum class Flow { kBcf, kGfd };
enum class Layers { kConfined, kConvertibleTop, kAllConvertible };

// A transient model of kSide^3 cells, every cell variable-head, heads between 40 and 60 over
// bottoms at 0 and tops at 50 (so part of every convertible layer lies below its top).
struct BenchModel {
  aq::Sim sim;
  aq::Bcf bcf;
  aq::Gfd gfd;
  Flow flow;

  BenchModel(Flow f, Layers layers) : flow(f) {
    sim.numLayers = sim.numRows = sim.numCols = kSide;
    sim.numCells = kSide * kSide * kSide;
    sim.IAPART = 1;
    sim.DELT = 1.0f;
    sim.iterIndex = sim.stepIndex = sim.periodIndex = 1;
    sim.listUnit = 6;
    sim.units.open(6, "/tmp/aquiron_flow_bench.lst");
    const std::string input = "/tmp/aquiron_flow_bench.in";
    std::FILE* file = std::fopen(input.c_str(), "w");
    if (flow == Flow::kBcf) {
      std::fprintf(file, "%10d%10d%10.1f%10d%10.1f%10d%10d\n", 0, 0, -999.0, 0, 1.0, 1, 0);
    } else {
      std::fprintf(file, "%10d%10d\n", 0, 0);
    }
    for (int k = 1; k <= kSide; ++k) {
      const bool convertible =
          layers == Layers::kAllConvertible || (k == 1 && layers == Layers::kConvertibleTop);
      std::fputs(!convertible ? " 0" : layers == Layers::kAllConvertible ? " 3" : " 1", file);
      if (k % 40 == 0 || k == kSide) std::fputc('\n', file);
    }
    std::fclose(file);
    const int slot = flow == Flow::kBcf ? aq::kBCF : aq::kGFD;
    sim.units.open(11, input);
    sim.packageUnits[slot] = 11;
    reserveBasic();
    if (flow == Flow::kBcf) {
      aq::bcfAllocate(sim, bcf);
    } else {
      aq::gfdAllocate(sim, gfd);
    }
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
    aq::LayerTable& layers = flow == Flow::kBcf ? bcf.layers : gfd.layers;
    fill(layers.cellBottom, 0.0f);
    fill(layers.cellTop, 50.0f);
    if (flow == Flow::kBcf) {
      fill(bcf.anisotropy, 1.0f);
      fill(bcf.primaryStorage, 1e-3f);
      fill(bcf.secondaryStorage, 0.1f);
      fill(bcf.hydCond, 1.0f);
    } else {
      fill(gfd.gfdPrimaryCapacity, 1e-3f);
      fill(gfd.gfdSecondaryCapacity, 0.1f);
      fill(gfd.condPerThickRow, 1.0f);
      fill(gfd.condPerThickCol, 1.0f);
    }
  }

  void formulate() {
    if (flow == Flow::kBcf) {
      aq::bcfFormulate(sim, bcf);
    } else {
      aq::gfdFormulate(sim, gfd);
    }
  }

  // The cell arrays the stage reads besides IBOUND and the heads: the capacities of every
  // layer, and over the convertible layers their elevations and conductivities.
  std::vector<std::span<const float>> readArrays() const {
    std::vector<std::span<const float>> a;
    auto add = [&](const aq::PoolArray<float>& p) {
      if (p.count > 0) a.push_back(sim.view(p));
    };
    if (flow == Flow::kBcf) {
      for (const auto* p : {&bcf.primaryStorage, &bcf.secondaryStorage, &bcf.layers.cellBottom,
                            &bcf.layers.cellTop, &bcf.hydCond})
        add(*p);
    } else {
      for (const auto* p :
           {&gfd.gfdPrimaryCapacity, &gfd.gfdSecondaryCapacity, &gfd.layers.cellBottom,
            &gfd.layers.cellTop, &gfd.condPerThickRow, &gfd.condPerThickCol})
        add(*p);
    }
    if (layersConvertible()) add(sim.arrays.condLower);
    return a;
  }

  bool layersConvertible() const {
    const aq::LayerTable& layers = flow == Flow::kBcf ? bcf.layers : gfd.layers;
    return layers.bottomLayerCount > 1;
  }

  // The yardstick: every array of readArrays() read once (eight running sums, so that the
  // reading streams), then one pass reading IBOUND, the old heads and updating hcof and RHS;
  // with convertible layers it also reads the new heads and writes the two horizontal
  // conductances.
  void plainPass() {
    float sums[8] = {};
    for (const auto& a : readArrays()) {
      std::size_t c = 0;
      for (; c + 8 <= a.size(); c += 8) {
        for (int l = 0; l < 8; ++l) sums[l] += a[c + l];
      }
      for (; c < a.size(); ++c) sums[0] += a[c];
    }
    const float bias =
        sums[0] + sums[1] + sums[2] + sums[3] + sums[4] + sums[5] + sums[6] + sums[7];
    const std::int32_t* ibound = sim.view(sim.arrays.IBOUND).data();
    const float* old = sim.view(sim.arrays.headOld).data();
    const double* head = sim.view(sim.arrays.headNew).data();
    float* hcof = sim.view(sim.arrays.hcof).data();
    float* rhs = sim.view(sim.arrays.RHS).data();
    float* right = sim.view(sim.arrays.condRight).data();
    float* front = sim.view(sim.arrays.condFront).data();
    const std::size_t n = sim.numCells;
    if (layersConvertible()) {
      for (std::size_t c = 0; c < n; ++c) {
        const float s = ibound[c] > 0 ? bias : 0.0f;
        rhs[c] -= s * old[c];
        hcof[c] -= s;
        right[c] = s * static_cast<float>(head[c]);
        front[c] = s;
      }
      return;
    }
    for (std::size_t c = 0; c < n; ++c) {
      const float s = ibound[c] > 0 ? bias : 0.0f;
      rhs[c] -= s * old[c];
      hcof[c] -= s;
    }
  }
};

// Each iteration runs the formulate stage and, outside the timed region, the yardstick pass,
// so that both see the same machine load; the ratio of their summed times is reported.
void formulate(benchmark::State& state, Flow flow, Layers layers) {
  auto model = std::make_unique<BenchModel>(flow, layers);
  double formulateTime = 0, yardstickTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    model->formulate();
    formulateTime += aq::bench::secondsSince(t0);
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
    state.PauseTiming();
    // Heads back where they were: a dry cell would leave the flow and lighten later rounds.
    model->fillState();
    t0 = std::chrono::steady_clock::now();
    model->plainPass();
    yardstickTime += aq::bench::secondsSince(t0);
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
    state.ResumeTiming();
  }
  state.counters["x_bandwidth"] = formulateTime / yardstickTime;
}

void BM_BcfFormulateConfined(benchmark::State& s) { formulate(s, Flow::kBcf, Layers::kConfined); }
void BM_BcfFormulateConvertibleTop(benchmark::State& s) {
  formulate(s, Flow::kBcf, Layers::kConvertibleTop);
}
void BM_BcfFormulateAllConvertible(benchmark::State& s) {
  formulate(s, Flow::kBcf, Layers::kAllConvertible);
}
void BM_GfdFormulateConfined(benchmark::State& s) { formulate(s, Flow::kGfd, Layers::kConfined); }
void BM_GfdFormulateConvertibleTop(benchmark::State& s) {
  formulate(s, Flow::kGfd, Layers::kConvertibleTop);
}
void BM_GfdFormulateAllConvertible(benchmark::State& s) {
  formulate(s, Flow::kGfd, Layers::kAllConvertible);
}

void BM_PlainPassYardstick(benchmark::State& state) {
  auto model = std::make_unique<BenchModel>(Flow::kBcf, Layers::kConfined);
  for (auto _ : state) {
    model->plainPass();
    benchmark::DoNotOptimize(model->sim.view(model->sim.arrays.RHS).data());
  }
}

}  // namespace

BENCHMARK(BM_BcfFormulateConfined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BcfFormulateConvertibleTop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BcfFormulateAllConvertible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfdFormulateConfined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfdFormulateConvertibleTop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfdFormulateAllConvertible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPassYardstick)->Unit(benchmark::kMillisecond);
