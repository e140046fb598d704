// Interbed storage: input, the storage term of every outer iteration, the budget with the
// compaction it causes, and the printing and saving of subsidence, compaction and critical
// heads.
#include "flow/interbed.h"

#include <algorithm>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "flow/flow_budget.h"
#include "io/array_print.h"
#include "io/array_read.h"
#include "io/budget_file.h"
#include "io/layout.h"
#include "io/save.h"
#include "io/stop.h"

namespace aq {

namespace {

// Names both the saved grid record and the entry in the volumetric budget.
constexpr const char* kBudgetLabel = "INTERBED STORAGE";

UnitFile& inputFile(Sim& sim) { return sim.units.at(sim.unitOf(kIBS)); }

std::size_t layerCells(const Sim& sim) { return static_cast<std::size_t>(sim.numCols) * sim.numRows; }

// Elastic and virgin capacities of a cell over the step, and the capacity that applies at
// head h below or above the critical head hc.
struct StorageTerms {
  float elastic, applied;
};
// The factor sets the unit of the result: 1/DELT gives the rate terms of the equations, 1 gives
// volumes for the budget. With elastic 2, virgin 50, factor 0.1 and hc = 10, a head of 8 yields
// elastic 0.2 and applied 5; a head of exactly 10 is still elastic, so both are 0.2.
StorageTerms storageTerms(float elastic, float virgin, float h, float hc, float factor) {
  const float s1 = elastic * factor;
  return {s1, h < hc ? virgin * factor : s1};
}

}  // namespace

// Reads the flags and the interbed layers, then reserves arrays for those layers only. The slice
// numbers set here are what the later calls use to find a layer's data.
void ibsAllocate(Sim& sim, Interbed& pkg, bool steadyState) {
  UnitFile& out = sim.list();
  writeLayout(out, "('0','IBS1 -- INTERBED STORAGE PACKAGE, VERSION 1,',' 06/07/96',"
                   "' INPUT READ FROM UNIT',I3)",
              sim.unitOf(kIBS));
  if (steadyState) {
    writeLayout(out, "(1X,'INTERBED STORAGE INAPPROPRIATE FOR STEADY-STATE',' PROBLEM.'/1X,"
                     "'OPTION CANCELLED, SIMULATION CONTINUING.')");
    // Clearing the unit number withdraws the package. This happens before its input file is looked
    // up, so no record is read and no array is reserved.
    sim.packageUnits[kIBS] = 0;
    return;
  }
  UnitFile& in = inputFile(sim);
  readInContext(formatMessage("(1X,'IBS INPUT: ERROR IN THE FIRST RECORD')"),
                [&] { readLayout(in, "(2I10)", pkg.cbcUnitFlag, pkg.interbedOutputFlag); });
  if (pkg.cbcUnitFlag > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", pkg.cbcUnitFlag);
  }
  if (pkg.interbedOutputFlag > 0) {
    writeLayout(out, "(1X,'OUTPUT CONTROL RECORDS FOR IBS1 PACKAGE WILL BE ','READ EACH TIME STEP.')");
  }
  // Must come before the flags are read, since the flag, slice and local layer arrays are sized
  // for a fixed maximum number of layers.
  if (sim.numLayers > kMaxFlowLayers) {
    throw Stop(formatMessage("(1X/1X,'IBS: THE MODEL HAS',I6,' LAYERS; INTERBEDS CAN BE GIVEN FOR',"
                             "' AT MOST',I4)",
                             sim.numLayers, kMaxFlowLayers),
               kListing);
  }
  readInContext(formatMessage("(1X,'IBS INPUT: ERROR IN THE INTERBED LAYER FLAGS')"), [&] {
    // The flags are indexed by layer number from 1, so reading starts at element 1 and element 0
    // stays unused.
    readLayout(in, "(40I2)",
               std::span<std::int32_t>(pkg.interbedLayerFlag.data() + 1, sim.numLayers));
  });
  std::array<int, kMaxFlowLayers> layers{};
  pkg.interbedLayerCount = 0;
  for (int k = 1; k <= sim.numLayers; ++k) {
    // Slices are numbered from 1 in layer order and 0 marks a layer without interbeds. Flags 1, 0,
    // 1 give slices 1, 0, 2 and the listed layers 1 and 3.
    pkg.interbedSlice[k] = pkg.interbedLayerFlag[k] > 0 ? ++pkg.interbedLayerCount : 0;
    if (pkg.interbedSlice[k] > 0) layers[pkg.interbedLayerCount - 1] = k;
  }
  writeLayout(out, "(1X,'INTERBED STORAGE IN LAYER(S) ',80I2)",
              std::span<const std::int32_t>(layers.data(), pkg.interbedLayerCount));
  // Taken before the first reservation, so that the pool report can tell this package's share from
  // what was already in use.
  const std::int64_t first = sim.pool.next;
  // Each of the four arrays holds one value per cell of the interbed layers, not of the whole
  // grid; without interbed layers the size is 0.
  const auto cells = static_cast<std::int64_t>(layerCells(sim)) * pkg.interbedLayerCount;
  pkg.criticalHead = sim.pool.reserve<float>(cells);
  pkg.elasticStorage = sim.pool.reserve<float>(cells);
  pkg.virginStorage = sim.pool.reserve<float>(cells);
  pkg.compaction = sim.pool.reserve<float>(cells);
  writePoolUse(sim, first,
               {.used = "(1X,I8,' ELEMENTS OF X ARRAY USED FOR INTERBED STORAGE')",
                .total = "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I8)",
                .excess = "(1X,'   ***X ARRAY MUST BE MADE LARGER***')"});
}

void ibsReadPrepare(Sim& sim, Interbed& pkg) {
  const ArrayInput in{sim.units, sim.unitOf(kIBS), sim.listUnit};
  const int nr = sim.numRows, nc = sim.numCols;
  // q is the slice in the package's arrays and k the layer in the grid. Each layer's four arrays
  // stand together in the input, in this order.
  forEachInterbedLayer(sim, pkg, [&](int q, int k) {
    readRealArray2D(in, layerSlice(sim, pkg.criticalHead, q), "   PRECONSOLIDATION HEAD", nr, nc, k);
    readRealArray2D(in, layerSlice(sim, pkg.elasticStorage, q), "ELASTIC INTERBED STORAGE", nr, nc, k);
    readRealArray2D(in, layerSlice(sim, pkg.virginStorage, q), " VIRGIN INTERBED STORAGE", nr, nc, k);
    readRealArray2D(in, layerSlice(sim, pkg.compaction, q), "     STARTING COMPACTION", nr, nc, k);
  });
  // The record exists in the input only when the flag is positive; otherwise the print codes and
  // save units keep the values they had.
  if (pkg.interbedOutputFlag > 0) {
    UnitFile& file = inputFile(sim);
    UnitFile& out = sim.list();
    readInContext(formatMessage("(1X,'IBS INPUT: ERROR IN THE PRINT AND SAVE RECORD')"), [&] {
      readLayout(file, "(6I10)", pkg.subsidencePrintCode, pkg.compactionPrintCode,
                 pkg.criticalHeadPrintCode, pkg.subsidenceSaveUnit, pkg.compactionSaveUnit,
                 pkg.criticalHeadSaveUnit);
    });
    writeLayout(out, "('0','    SUBSIDENCE PRINT FORMAT IS NUMBER',I4/'     COMPACTION PRINT FORMAT"
                     " IS NUMBER',I4/'  CRITICAL HEAD PRINT FORMAT IS NUMBER',I4)",
                pkg.subsidencePrintCode, pkg.compactionPrintCode, pkg.criticalHeadPrintCode);
    if (pkg.subsidenceSaveUnit > 0) {
      writeLayout(out, "('0','    UNIT FOR SAVING SUBSIDENCE IS',I4)", pkg.subsidenceSaveUnit);
    }
    if (pkg.compactionSaveUnit > 0) {
      writeLayout(out, "(' ','    UNIT FOR SAVING COMPACTION IS',I4)", pkg.compactionSaveUnit);
    }
    if (pkg.criticalHeadSaveUnit > 0) {
      writeLayout(out, "(' ',' UNIT FOR SAVING CRITICAL HEAD IS',I4)", pkg.criticalHeadSaveUnit);
    }
  }
  // Coefficients become capacities of the cells; a starting head below the preconsolidation
  // head has already consolidated the beds to it.
  std::span<const float> delr = sim.view(sim.arrays.DELR), delc = sim.view(sim.arrays.DELC);
  // The starting heads must already be in headNew, because the critical heads are lowered to them
  // below.
  std::span<const double> head = sim.view(sim.arrays.headNew);
  const std::size_t nrc = layerCells(sim);
  forEachInterbedLayer(sim, pkg, [&](int q, int k) {
    std::span<float> hc = layerSlice(sim, pkg.criticalHead, q);
    std::span<float> elastic = layerSlice(sim, pkg.elasticStorage, q);
    std::span<float> virgin = layerSlice(sim, pkg.virginStorage, q);
    for (std::size_t n = 0; n < nrc; ++n) {
      // n runs along rows, so n % nc is the column and n / nc the row, both from 0. With 10
      // columns, n = 23 is column index 3 and row index 2.
      const float area = delr[n % nc] * delc[n / nc];
      // From here on both capacities are volumes per unit of head. Compaction is left alone
      // because it is a length, not a volume.
      virgin[n] *= area;
      elastic[n] *= area;
      const auto h = static_cast<float>(head[(k - 1) * nrc + n]);
      if (h < hc[n]) hc[n] = h;
    }
  });
}

// Adds storage to the equations as a release rate of (applied - elastic) * hc + elastic * headOld
// - applied * h. The factor of the unknown head h goes into hcof, and the known part goes to the
// right-hand side with its sign reversed. The critical head is only read here; it stays fixed
// through the iterations of a step and is lowered by ibsBudget.
void ibsFormulate(Sim& sim, Interbed& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof), rhs = sim.view(sim.arrays.RHS);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const float> headOld = sim.view(sim.arrays.headOld);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const float r = 1.0f / sim.DELT;
  const std::size_t nrc = layerCells(sim);
  forEachInterbedLayer(sim, pkg, [&](int q, int k) {
    std::span<const float> hc = layerSlice(sim, pkg.criticalHead, q);
    std::span<const float> elastic = layerSlice(sim, pkg.elasticStorage, q);
    std::span<const float> virgin = layerSlice(sim, pkg.virginStorage, q);
    for (std::size_t n = 0; n < nrc; ++n) {
      const std::size_t c = (k - 1) * nrc + n;
      // Inactive and constant-head cells get no storage term, and ibsBudget skips the same cells,
      // so the budget matches the equations.
      if (ibound[c] <= 0) continue;
      const auto h = static_cast<float>(head[c]);
      // The capacity is chosen anew from the latest head at each call, so a cell may change
      // between elastic and virgin storage from one iteration to the next.
      const StorageTerms s = storageTerms(elastic[n], virgin[n], h, hc[n], r);
      // This part vanishes while the head is at or above hc. Below it, it joins the two slopes at
      // hc, so that the release has no jump there.
      rhs[c] -= (s.applied - s.elastic) * hc[n];
      rhs[c] -= s.elastic * headOld[c];
      hcof[c] -= s.applied;
    }
  });
}

// Meant for one call per time step, after the heads are final: it adds to the compaction and
// lowers the critical heads, so a repeated call would count the release again.
void ibsBudget(Sim& sim, Interbed& pkg) {
  const bool save = sim.ICBCFL != 0 && pkg.cbcUnitFlag > 0;
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  // Cells that are skipped and layers without interbeds are never written below, so they need
  // zeros for the saved grid.
  if (save) std::fill(buff.begin(), buff.end(), 0.0f);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const float> headOld = sim.view(sim.arrays.headOld);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const float> delr = sim.view(sim.arrays.DELR), delc = sim.view(sim.arrays.DELC);
  const std::size_t nrc = layerCells(sim);
  const int nc = sim.numCols;
  RateSums volumes;  // summed in double precision
  forEachInterbedLayer(sim, pkg, [&](int q, int k) {
    std::span<float> hc = layerSlice(sim, pkg.criticalHead, q);
    std::span<const float> elastic = layerSlice(sim, pkg.elasticStorage, q);
    std::span<const float> virgin = layerSlice(sim, pkg.virginStorage, q);
    std::span<float> compaction = layerSlice(sim, pkg.compaction, q);
    for (std::size_t n = 0; n < nrc; ++n) {
      const std::size_t c = (k - 1) * nrc + n;
      if (ibound[c] <= 0) continue;
      const auto h = static_cast<float>(head[c]);
      // With factor 1 the terms are volumes per unit of head. For elastic 0.2, virgin 5, hc = 10,
      // an old head of 11 and a new head of 8, the release is 4.8 * 10 + 0.2 * 11 - 5 * 8 = 10.2:
      // 0.2 elastic down to hc and 10 virgin below it.
      const StorageTerms s = storageTerms(elastic[n], virgin[n], h, hc[n], 1.0f);
      // The volume the beds release over the step; positive when water leaves them.
      const float v = (s.applied - s.elastic) * hc[n] + s.elastic * headOld[c] - s.applied * h;
      // Dividing the volume by the cell area gives the change in thickness. Water taken back into
      // the beds makes v negative and reduces the compaction.
      compaction[n] += v / (delc[n / nc] * delr[n % nc]);
      // The grid holds rates, whereas the sums hold volumes over the step.
      if (save) buff[c] += v / sim.DELT;
      volumes.add(v);
      // The beds have now been consolidated down to the lowest head of the step.
      if (h < hc[n]) hc[n] = h;
    }
  });
  if (save) {
    writeBudgetGrid(sim.stepIndex, sim.periodIndex, kBudgetLabel, budgetFile(sim.units, pkg.cbcUnitFlag, kBudgetLabel),
                    buff, sim.numCols, sim.numRows, sim.numLayers, &sim.list());
  }
  // Made whether or not the grid is saved, so the volumetric budget has its entry at each call.
  // The sums are volumes, and the step length is passed along with them.
  addBudgetVolumes(sim.budget, volumes.in, volumes.out, sim.DELT, kBudgetLabel);
}

}  // namespace aq
