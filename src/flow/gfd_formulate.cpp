// The general finite-difference flow terms of every outer iteration: the saturated thickness
// and horizontal conductances of convertible layers (and the cells that go dry), storage, and
// the correction of the flow into cells whose head has fallen below their top.

#include <cmath>

#include "flow/flow_terms.h"
#include "flow/gfd.h"
#include "io/layout.h"

namespace aq {

namespace {

// Whether the thicknesses of a face differ enough for the logarithmic mean: from the ratio
// (1/t1) t2 of the thickness across the face to the cell's own. Toward the next column a ratio
// of exactly 0.8 counts as unequal, toward the next row as nearly equal.
template <bool AlongRow>
inline bool unequal(float ratio) {
  return (ratio >= 1.25f) | (AlongRow ? ratio <= 0.8f : ratio < 0.8f);
}

// The mean saturated thickness of the face between cells of thicknesses t1 (nonzero) and t2:
// arithmetic for nearly equal thicknesses, else logarithmic; none when t2 is 0.
template <bool AlongRow>
float meanThickness(float t1, float t2) {
  const float ratio = (1.0f / t1) * t2;
  if (ratio == 0) return 0;
  if (!unequal<AlongRow>(ratio)) return (t1 + t2) * 0.5f;
  return static_cast<float>(1.0 / std::log(static_cast<double>(ratio))) * (t2 - t1);
}

// Whether any face of a row (n cells of thicknesses t, toward the cells of thicknesses next)
// needs the logarithmic mean; the faces of cells without thickness count as nearly equal.
// Here and below every value is formed and then selected, without branches, so that the
// loops run in vectors.
template <bool AlongRow>
bool anyUnequal(const float* __restrict t, const float* __restrict next, int n) {
  int count = 0;
  for (int j = 0; j < n; ++j) {
    const float ratio = (1.0f / t[j]) * next[j];
    count += (t[j] != 0) & (ratio != 0) & unequal<AlongRow>(ratio);
  }
  return count != 0;
}

// The conductance of each of n faces of a row: the mean thickness of the face times the
// conductance per unit thickness; zero where either cell has no thickness. The faces of a row
// whose thicknesses are all nearly equal take the arithmetic mean in one vector loop.
template <bool AlongRow>
void faceConductances(const float* t, const float* next, const float* perThick, float* out,
                      int n) {
  if (anyUnequal<AlongRow>(t, next, n)) {
    for (int j = 0; j < n; ++j) {
      out[j] = t[j] == 0 ? 0.0f : meanThickness<AlongRow>(t[j], next[j]) * perThick[j];
    }
    return;
  }
  for (int j = 0; j < n; ++j) {
    const float ratio = (1.0f / t[j]) * next[j];
    const float conductance = (t[j] + next[j]) * 0.5f * perThick[j];
    out[j] = keptIf((t[j] != 0) & (ratio != 0), conductance);
  }
}

// The saturated thickness of every cell of convertible layer k, into the layer's slice of
// condFront. A cell whose thickness is gone goes dry, for the rest of the run: the thicknesses
// are formed for the whole layer at once, and the rare cells that went dry are then found
// and reported in grid order.
void thicknessPass(Sim& sim, const Gfd& pkg, int k) {
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  const std::int32_t* __restrict ibound = layerSlice(sim, sim.arrays.IBOUND, k).data();
  const double* __restrict head = layerSlice(sim, sim.arrays.headNew, k).data();
  const float* __restrict bottom = layerBottom(sim, pkg.layers, k).data();
  float* __restrict thickness = layerSlice(sim, sim.arrays.condFront, k).data();
  int dry = 0;
  if (pkg.layers.hasTop(k)) {
    const float* __restrict top = layerTop(sim, pkg.layers, k).data();
    for (std::size_t n = 0; n < nrc; ++n) {
      const float h = static_cast<float>(head[n]);
      const float b = (h > top[n] ? top[n] : h) - bottom[n];
      thickness[n] = ibound[n] != 0 ? b : 0.0f;
      dry += (ibound[n] != 0) & !(b > 0);
    }
  } else {
    for (std::size_t n = 0; n < nrc; ++n) {
      const float b = static_cast<float>(head[n]) - bottom[n];
      thickness[n] = ibound[n] != 0 ? b : 0.0f;
      dry += (ibound[n] != 0) & !(b > 0);
    }
  }
  if (dry == 0) return;
  auto ib = layerSlice(sim, sim.arrays.IBOUND, k);
  auto h = layerSlice(sim, sim.arrays.headNew, k);
  for (int i = 1; i <= sim.numRows; ++i) {
    for (int j = 1; j <= sim.numCols; ++j) {
      const std::size_t n = sim.cellIndex(j, i, 1);
      if (ib[n] == 0 || thickness[n] > 0) continue;
      writeLayout(sim.list(),
                  "('0',10('*'),'NODE',3I4,' (LAYER,ROW,COL) WENT DRY',' AT ITERATION =',I3,"
                  "'  TIME STEP =',I3,'  STRESS PERIOD =',I3)",
                  k, i, j, sim.iterIndex, sim.stepIndex, sim.periodIndex);
      thickness[n] = 0;
      h[n] = kGfdDryHead;
      ib[n] = 0;
      cutVerticalConductances(sim, k, sim.cellIndex(j, i, k));
    }
  }
}

// The horizontal conductances of convertible layer k from the thicknesses that the layer's
// slice of condFront holds. Row by row: first the right faces, while the row still holds its
// thicknesses, then the front faces, whose conductances replace the row's thicknesses (the
// next row's are still there). The last row keeps its thicknesses, the last column gets no
// conductance.
void conductancePass(Sim& sim, const Gfd& pkg, int k) {
  const int b = pkg.layers.bottomSlot[k];
  const float* perRow = layerSlice(sim, pkg.condPerThickRow, b).data();
  const float* perCol = layerSlice(sim, pkg.condPerThickCol, b).data();
  float* t = layerSlice(sim, sim.arrays.condFront, k).data();
  float* right = layerSlice(sim, sim.arrays.condRight, k).data();
  const int nc = sim.numCols, nr = sim.numRows;
  for (int i = 0; i < nr; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * nc;
    faceConductances<true>(t + row, t + row + 1, perRow + row, right + row, nc - 1);
    right[row + nc - 1] = 0;
    if (i + 1 < nr) faceConductances<false>(t + row, t + row + nc, perCol + row, t + row, nc);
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
