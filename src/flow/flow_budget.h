#pragma once
// What the budget stages of both aquifer flow packages share: BUFF written as a cell-by-cell
// record in the form output control asks for, the flow through the faces of constant-head
// cells, and the flow through every cell face. BUFF is scratch, overwritten by each of them.
#include <string_view>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

inline constexpr std::string_view kStorageLabel = "         STORAGE";
inline constexpr std::string_view kConstantHeadLabel = "   CONSTANT HEAD";

// Where the two packages differ.
struct FlowBudgetRules {
  int cbcUnit = 0;            // the cell-by-cell budget file, when records are written
  bool chToCh = false;        // flow between two constant-head cells counts
  bool singleSums = false;    // rates summed in single precision rather than double
  bool listLineEach = false;  // listed constant-head cells each name the step on their own line
                              // rather than following one header line
};

// The in and out sums of one budget entry, in the precision the package sums in.
struct RateSums {
  bool single = false;
  double in = 0, out = 0;
  float inSingle = 0, outSingle = 0;

  void add(float q) {
    if (single) {
      if (q > 0) inSingle += q;
      if (q < 0) outSingle -= q;
    } else {
      if (q > 0) in += q;
      if (q < 0) out -= q;
    }
  }
  double rateIn() const { return single ? inSingle : in; }
  double rateOut() const { return single ? outSingle : out; }
};

// The cell-by-cell output of a step: the record form of storage and face flows (0 none, 1
// whole grid, 2 compact) and of constant-head flows (the same, or -1 listed), from the
// package's budget unit flag and the step's ICBCFL.
struct BudgetModes {
  int grid = 0, constantHead = 0;
};
BudgetModes budgetModes(const Sim& sim, int cbcUnitFlag);

// A cell whose storage change a budget counts (IBOUND > 0): its grid index, its new head in
// single precision, its old head, its capacities and, in a layer with a top, the top.
struct StorageCell {
  std::size_t c;
  float h, h0, primary, secondary, top;
  bool hasTop;
};

// Calls visit(cell) for every such cell in grid order, with the capacities of every layer
// (`primary`) and of the layers with a top at or below it (`secondary`, by topSlot).
template <class Visit>
void forEachStorageCell(const Sim& sim, const LayerTable& layers, const PoolArray<float>& primary,
                        const PoolArray<float>& secondary, Visit&& visit) {
  auto ibound = sim.view(sim.arrays.IBOUND);
  auto head = sim.view(sim.arrays.headNew);
  auto headOld = sim.view(sim.arrays.headOld);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  for (int k = 1; k <= sim.numLayers; ++k) {
    const std::size_t first = (k - 1) * nrc;
    auto p = layerSlice(sim, primary, k);
    std::span<const float> s, top;
    if (layers.hasTop(k)) {
      s = layerSlice(sim, secondary, layers.topSlot[k]);
      top = layerTop(sim, layers, k);
    }
    for (std::size_t n = 0; n < nrc; ++n) {
      const std::size_t c = first + n;
      if (ibound[c] <= 0) continue;
      const bool hasTop = !top.empty();
      visit(StorageCell{c, static_cast<float>(head[c]), headOld[c], p[n], hasTop ? s[n] : 0.0f,
                        hasTop ? top[n] : 0.0f, hasTop});
    }
  }
}

// Writes BUFF as a whole-grid record: plain (mode 1) or with the time data (mode 2).
void writeBuffRecord(Sim& sim, const FlowBudgetRules& rules, int mode, std::string_view label);

// Fills BUFF with the net flow from every constant-head cell into its neighbours, adding each
// face's flow to the entry's rate in or out; writes it as a whole-grid record (mode 1), as a
// list (mode 2) or lists it in the listing file (mode -1); adds the entry "   CONSTANT HEAD".
void constantHeadBudget(Sim& sim, const LayerTable& layers, const FlowBudgetRules& rules, int mode);

// The records of the flows through the right, front and lower faces of every cell, in mode 1
// or 2; a grid of one column, row or layer has no record of that face.
void faceFlowBudget(Sim& sim, const LayerTable& layers, const FlowBudgetRules& rules, int mode);

}  // namespace aq
