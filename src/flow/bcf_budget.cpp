// The block-centred flow budget of a time step: water released from or taken into storage,
// flow through the faces of constant-head cells, and the flow through every cell face.

#include <algorithm>

#include "flow/bcf.h"
#include "flow/flow_budget.h"

namespace aq {

namespace {

// Storage over the step, from the new and old heads, summed in double precision.
void storageBudget(Sim& sim, const Bcf& pkg, const FlowBudgetRules& rules, int mode) {
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  std::fill(buff.begin(), buff.end(), 0.0f);
  auto ibound = sim.view(sim.arrays.IBOUND);
  auto head = sim.view(sim.arrays.headNew);
  auto headOld = sim.view(sim.arrays.headOld);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  const float r = 1.0f / sim.DELT;
  RateSums sums;
  for (int k = 1; k <= sim.numLayers; ++k) {
    const std::size_t first = (k - 1) * nrc;
    auto primary = layerSlice(sim, pkg.primaryStorage, k);
    std::span<const float> secondary, top;
    if (pkg.hasTop(k)) {
      secondary = layerSlice(sim, pkg.secondaryStorage, pkg.layers.topSlot[k]);
      top = layerTop(sim, pkg.layers, k);
    }
    for (std::size_t n = 0; n < nrc; ++n) {
      const std::size_t c = first + n;
      if (ibound[c] <= 0) continue;
      const float h = static_cast<float>(head[c]);
      const float h0 = headOld[c];
      const float s1 = primary[n] * r;
      float q;
      if (top.empty()) {
        q = h0 * s1 - s1 * h;
      } else {
        const float z = top[n];
        const float s2 = secondary[n] * r;
        const float sOld = h0 > z ? s1 : s2;
        const float sNew = h > z ? s1 : s2;
        q = (h0 - z) * sOld + z * sNew - sNew * h;
      }
      buff[c] = q;
      sums.add(q);
    }
  }
  writeBuffRecord(sim, rules, mode, kStorageLabel);
  addBudgetEntry(sim.budget, sums.rateIn(), sums.rateOut(), sim.DELT, kStorageLabel.data());
}

}  // namespace

void bcfBudget(Sim& sim, Bcf& pkg) {
  const FlowBudgetRules rules{.cbcUnit = pkg.cbcUnitFlag, .chToCh = sim.chToChFlag != 0};
  const BudgetModes modes = budgetModes(sim, pkg.cbcUnitFlag);
  if (pkg.transient()) storageBudget(sim, pkg, rules, modes.grid);
  constantHeadBudget(sim, pkg.layers, rules, modes.constantHead);
  faceFlowBudget(sim, pkg.layers, rules, modes.grid);
}

}  // namespace aq
