#pragma once
// Transient leakage: water released from or taken into storage in the confining beds between
// two layers. For every listed confining unit the plain vertical conductance between the layer
// above and the layer below is replaced by a formulation in which the leakage into either layer
// depends on the history of both layers' heads, carried as a recursive convolution with a sum
// of decaying exponentials. Transient runs only; the convolution state can be saved at the end
// of a run and read at the start of the next.
#include <cstdint>
#include <vector>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

struct TransientLeakage {
  int confiningUnitCount = 0;
  int tlkBudgetFlag = 0;  // > 0 unit of whole-grid records; < 0 printed in the listing
  int seriesTermCount = 3;
  int restartSaveUnit = 0, restartReadUnit = 0;
  // 1-based by unit. Sized at allocate: the general finite-difference package, which allocates
  // later, is the one to refuse a grid of more layers than the flow packages take.
  std::vector<int> unitLayerAbove;
  // numCols x numRows per confining unit, unit by unit.
  PoolArray<float> confiningConductance, confiningRate;
  PoolArray<float> coefCross, coefSelf, rhsUpper, rhsLower;
  PoolArray<float> seriesA, pairAlpha, seriesB, pairBeta;
  // Convolution states, term by term, each term a slice over every unit cell.
  PoolArray<float> upperHistory, lowerPairHistory, lowerHistory, upperPairHistory;
  float tlkTime = 0;
  float previousDelt = 1.0f;
};

// In a steady-state run the package cancels itself (its unit becomes 0) and reads nothing.
void tlkAllocate(Sim& sim, TransientLeakage& pkg, bool steadyState);
// The same cancellation once the package has allocated: the general finite-difference flow
// package reads its steady-state flag only after this package's allocate stage.
void tlkCancelForSteadyState(Sim& sim, TransientLeakage& pkg);
// Reads the beds and the restart record. The bed conductances are left per unit area until
// tlkBedConductances, which needs the cell sizes: call it once the aquifer flow package has
// read them (the general finite-difference package reads them after this stage).
void tlkReadPrepare(Sim& sim, TransientLeakage& pkg);
void tlkBedConductances(Sim& sim, TransientLeakage& pkg);
// `layers` is the layer table of the aquifer flow package: a lower layer with a top draws
// water through the bed as if its head stood at the top while it lies below it.
void tlkAdvance(Sim& sim, TransientLeakage& pkg, const LayerTable& layers);
void tlkFormulate(Sim& sim, TransientLeakage& pkg, const LayerTable& layers);
// Adds the two budget entries, which come first in the table.
void tlkBudget(Sim& sim, TransientLeakage& pkg, const LayerTable& layers);
// After the last stress period: the restart record, when one is to be saved.
void tlkWriteRestart(Sim& sim, TransientLeakage& pkg);

}  // namespace aq
