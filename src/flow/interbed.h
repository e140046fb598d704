#pragma once
// Interbed storage: compressible clay and silt beds within chosen layers. They release water
// elastically while the head stays at or above their critical (preconsolidation) head and
// inelastically, far more, once it falls below; the critical head follows the lowest head
// reached. The released water compacts the beds, and the compaction of all beds of a column is
// the land subsidence. Transient runs only.
#include <array>
#include <cstdint>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

// What this time step prints and saves: subsidence, compaction, critical head.
struct InterbedStepFlags {
  int ISUBPR = 0, ICOMPR = 0, IHCPR = 0, ISUBSV = 0, ICOMSV = 0, IHCSV = 0;
};

struct Interbed {
  int cbcUnitFlag = 0;         // > 0: unit of the cell-by-cell budget file
  int interbedOutputFlag = 0;  // > 0: an output record is read every time step
  std::array<int, kMaxFlowLayers + 1> interbedLayerFlag{};  // 1-based by layer
  std::array<int, kMaxFlowLayers + 1> interbedSlice{};      // slice of an interbed layer, else 0
  int interbedLayerCount = 0;
  // numCols x numRows per interbed layer, slice by slice.
  PoolArray<float> criticalHead, elasticStorage, virginStorage, compaction;
  int subsidencePrintCode = 0, compactionPrintCode = 0, criticalHeadPrintCode = 0;
  int subsidenceSaveUnit = 0, compactionSaveUnit = 0, criticalHeadSaveUnit = 0;
  InterbedStepFlags step;
};

// Calls visit(slice, layer) for every interbed layer in layer order.
template <class Visit>
void forEachInterbedLayer(const Sim& sim, const Interbed& pkg, Visit&& visit) {
  for (int k = 1; k <= sim.numLayers; ++k) {
    if (pkg.interbedSlice[k] > 0) visit(pkg.interbedSlice[k], k);
  }
}

// In a steady-state run the package cancels itself (its unit becomes 0) and reads nothing.
void ibsAllocate(Sim& sim, Interbed& pkg, bool steadyState);
void ibsReadPrepare(Sim& sim, Interbed& pkg);
void ibsFormulate(Sim& sim, Interbed& pkg);
void ibsBudget(Sim& sim, Interbed& pkg);
void ibsOutput(Sim& sim, Interbed& pkg);

}  // namespace aq
