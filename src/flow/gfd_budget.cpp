// The general finite-difference flow budget of a time step: water released from or taken into
// storage, flow through the faces of constant-head cells, and the flow through every face.

#include <algorithm>

#include "flow/flow_budget.h"
#include "flow/gfd.h"

namespace aq {

namespace {

// The volumes released from storage (in) and taken into it (out) over the step, summed in
// single precision, and their rates; BUFF holds each cell's rate. A steady-state step has the
// entry too, with nothing in it.
void storageBudget(Sim& sim, const Gfd& pkg, const FlowBudgetRules& rules, int mode) {
  RateSums volumes{.single = true};
  if (pkg.transient()) {
    std::span<float> buff = sim.view(sim.arrays.BUFF);
    if (mode != 0) std::fill(buff.begin(), buff.end(), 0.0f);
    auto ibound = sim.view(sim.arrays.IBOUND);
    auto head = sim.view(sim.arrays.headNew);
    auto headOld = sim.view(sim.arrays.headOld);
    const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
    const float r = 1.0f / sim.DELT;
    for (int k = 1; k <= sim.numLayers; ++k) {
      const std::size_t first = (k - 1) * nrc;
      auto primary = layerSlice(sim, pkg.gfdPrimaryCapacity, k);
      std::span<const float> secondary, top;
      if (pkg.layers.hasTop(k)) {
        secondary = layerSlice(sim, pkg.gfdSecondaryCapacity, pkg.layers.topSlot[k]);
        top = layerTop(sim, pkg.layers, k);
      }
      for (std::size_t n = 0; n < nrc; ++n) {
        const std::size_t c = first + n;
        if (ibound[c] <= 0) continue;
        const float h = static_cast<float>(head[c]);
        const float h0 = headOld[c];
        float q;
        if (top.empty()) {
          q = h0 * primary[n] - primary[n] * h;
        } else {
          const float z = top[n];
          const float s1 = z < h0 ? primary[n] : secondary[n];
          const float s2 = z < h ? primary[n] : secondary[n];
          q = z * s2 + (h0 - z) * s1 - s2 * h;
        }
        if (mode != 0) buff[c] = r * q;
        volumes.add(q);
      }
    }
    writeBuffRecord(sim, rules, mode, kStorageLabel);
  }
  addBudgetVolumes(sim.budget, static_cast<float>(volumes.rateIn()),
                   static_cast<float>(volumes.rateOut()), sim.DELT, kStorageLabel.data());
}

}  // namespace

void gfdBudget(Sim& sim, Gfd& pkg) {
  const FlowBudgetRules rules{.cbcUnit = pkg.cbcUnitFlag, .singleSums = true, .listLineEach = true};
  const BudgetModes modes = budgetModes(sim, pkg.cbcUnitFlag);
  storageBudget(sim, pkg, rules, modes.grid);
  constantHeadBudget(sim, pkg.layers, rules, modes.constantHead);
  faceFlowBudget(sim, pkg.layers, rules, modes.grid);
}

}  // namespace aq
