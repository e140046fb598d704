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
  const float r = 1.0f / sim.DELT;
  RateSums sums;
  forEachStorageCell(sim, pkg.layers, pkg.primaryStorage, pkg.secondaryStorage,
                     [&](const StorageCell& x) {
                       const float s1 = x.primary * r;
                       float q;
                       if (!x.hasTop) {
                         q = x.h0 * s1 - s1 * x.h;
                       } else {
                         const float s2 = x.secondary * r;
                         const float sOld = x.h0 > x.top ? s1 : s2;
                         const float sNew = x.h > x.top ? s1 : s2;
                         q = (x.h0 - x.top) * sOld + x.top * sNew - sNew * x.h;
                       }
                       buff[x.c] = q;
                       sums.add(q);
                     });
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
