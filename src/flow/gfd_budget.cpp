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
    const float r = 1.0f / sim.DELT;
    forEachStorageCell(sim, pkg.layers, pkg.gfdPrimaryCapacity, pkg.gfdSecondaryCapacity,
                       [&](const StorageCell& x) {
                         float q;
                         if (!x.hasTop) {
                           q = x.h0 * x.primary - x.primary * x.h;
                         } else {
                           const float s1 = x.top < x.h0 ? x.primary : x.secondary;
                           const float s2 = x.top < x.h ? x.primary : x.secondary;
                           q = x.top * s2 + (x.h0 - x.top) * s1 - s2 * x.h;
                         }
                         if (mode != 0) buff[x.c] = r * q;
                         volumes.add(q);
                       });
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
