// The general finite-difference flow terms of every outer iteration: the saturated thickness
// and horizontal conductances of convertible layers (and the cells that go dry), storage, and
// the correction of the flow into cells whose head has fallen below their top.

#include <cmath>

#include "flow/flow_terms.h"
#include "flow/gfd.h"
#include "io/layout.h"

namespace aq {

namespace {

// The mean saturated thickness of the face between cells of thicknesses t1 (nonzero) and t2:
// arithmetic for nearly equal thicknesses, else logarithmic. Toward the next column a ratio
// of exactly 0.8 counts as unequal, toward the next row as nearly equal.
template <bool AlongRow>
float meanThickness(float t1, float t2) {
  const float ratio = (1.0f / t1) * t2;
  if (ratio == 0) return 0;
  const bool unequal = ratio >= 1.25f || (AlongRow ? ratio <= 0.8f : ratio < 0.8f);
  if (!unequal) return (t1 + t2) * 0.5f;
  return static_cast<float>(1.0 / std::log(static_cast<double>(ratio))) * (t2 - t1);
}

// The saturated thickness of every cell of convertible layer k, into the layer's slice of
// condFront. A cell whose thickness is gone goes dry, for the rest of the run.
void thicknessPass(Sim& sim, const Gfd& pkg, int k) {
  auto ibound = layerSlice(sim, sim.arrays.IBOUND, k);
  auto head = layerSlice(sim, sim.arrays.headNew, k);
  auto thickness = layerSlice(sim, sim.arrays.condFront, k);
  std::span<const float> bottom = layerBottom(sim, pkg.layers, k), top;
  if (pkg.layers.hasTop(k)) top = layerTop(sim, pkg.layers, k);
  const std::size_t layerStart = sim.cellIndex(1, 1, k);
  for (int i = 1; i <= sim.numRows; ++i) {
    for (int j = 1; j <= sim.numCols; ++j) {
      const std::size_t n = sim.cellIndex(j, i, 1);
      thickness[n] = 0;
      if (ibound[n] == 0) continue;
      const float b = saturatedThickness(static_cast<float>(head[n]), top, bottom, n);
      if (b > 0) {
        thickness[n] = b;
        continue;
      }
      writeLayout(sim.list(),
                  "('0',10('*'),'NODE',3I4,' (LAYER,ROW,COL) WENT DRY',' AT ITERATION =',I3,"
                  "'  TIME STEP =',I3,'  STRESS PERIOD =',I3)",
                  k, i, j, sim.iterIndex, sim.stepIndex, sim.periodIndex);
      head[n] = kGfdDryHead;
      ibound[n] = 0;
      cutVerticalConductances(sim, k, layerStart + n);
    }
  }
}

// The horizontal conductances of convertible layer k from the thicknesses that the layer's
// slice of condFront holds: the mean thickness of each face times the conductance per unit
// thickness. Each cell's front conductance replaces its own thickness, which no later cell
// reads; the last row keeps its thicknesses, the last column gets no conductance.
void conductancePass(Sim& sim, const Gfd& pkg, int k) {
  const int b = pkg.layers.bottomSlot[k];
  const float* perRow = layerSlice(sim, pkg.condPerThickRow, b).data();
  const float* perCol = layerSlice(sim, pkg.condPerThickCol, b).data();
  float* t = layerSlice(sim, sim.arrays.condFront, k).data();
  float* right = layerSlice(sim, sim.arrays.condRight, k).data();
  const int nc = sim.numCols, nr = sim.numRows;
  for (int i = 0; i < nr; ++i) {
    for (int j = 0; j < nc; ++j) {
      const std::size_t n = static_cast<std::size_t>(i) * nc + j;
      const float t1 = t[n];
      right[n] = 0;
      if (t1 == 0) continue;  // the front face keeps the zero it holds
      if (j + 1 < nc) right[n] = meanThickness<true>(t1, t[n + 1]) * perRow[n];
      if (i + 1 < nr) t[n] = meanThickness<false>(t1, t[n + nc]) * perCol[n];
    }
  }
}

}  // namespace

void gfdFormulate(Sim& sim, Gfd& pkg) {
  for (int k = 1; k <= sim.numLayers; ++k) {
    if (!pkg.layers.convertible(k)) continue;
    thicknessPass(sim, pkg, k);
    conductancePass(sim, pkg, k);
  }
  if (pkg.transient()) {
    storageTerms(sim, pkg.layers, pkg.gfdPrimaryCapacity, pkg.gfdSecondaryCapacity);
  }
  verticalFlowCorrection(sim, pkg.layers, BelowTop::kImplicit);
}

}  // namespace aq
