// The terms that both aquifer flow packages add to the cell equations at every outer
// iteration: storage, and the flow into cells whose head has fallen below their top.

#include "flow/flow_terms.h"

namespace aq {

namespace {

// Storage of the cells of a layer with one storage coefficient.
void confinedStorage(std::span<const std::int32_t> ibound, std::span<const float> capacity,
                     std::span<const float> headOld, std::span<float> hcof, std::span<float> rhs,
                     float r) {
  const std::size_t n = ibound.size();
  const std::int32_t* __restrict ib = ibound.data();
  const float* __restrict cap = capacity.data();
  const float* __restrict h0 = headOld.data();
  float* __restrict diag = hcof.data();
  float* __restrict right = rhs.data();
  for (std::size_t c = 0; c < n; ++c) {
    const float s = keptIf(ib[c] > 0, cap[c] * r);
    right[c] -= s * h0[c];
    diag[c] -= s;
  }
}

// Storage of the cells of a layer with a top: the primary coefficient above the top, the
// secondary one at or below it, for the old and the new head each.
void convertibleStorage(std::span<const std::int32_t> ibound, std::span<const float> primary,
                        std::span<const float> secondary, std::span<const float> top,
                        std::span<const double> head, std::span<const float> headOld,
                        std::span<float> hcof, std::span<float> rhs, float r) {
  const std::size_t n = ibound.size();
  const std::int32_t* __restrict ib = ibound.data();
  const float* __restrict p = primary.data();
  const float* __restrict q = secondary.data();
  const float* __restrict zt = top.data();
  const double* __restrict hd = head.data();
  const float* __restrict ho = headOld.data();
  float* __restrict diag = hcof.data();
  float* __restrict right = rhs.data();
  for (std::size_t c = 0; c < n; ++c) {
    const float z = zt[c];
    const float s1 = p[c] * r, s2 = q[c] * r;
    const float h0 = ho[c], h = static_cast<float>(hd[c]);
    const float sOld = h0 > z ? s1 : s2;
    const float sNew = h > z ? s1 : s2;
    // Subtracting +0 from a cell that is not variable-head leaves it as it is.
    const bool active = ib[c] > 0;
    right[c] = (right[c] - keptIf(active, sOld * (h0 - z))) - keptIf(active, sNew * z);
    diag[c] = diag[c] - keptIf(active, sNew);
  }
}

}  // namespace

void storageTerms(Sim& sim, const LayerTable& layers, const PoolArray<float>& primaryCapacity,
                  const PoolArray<float>& secondaryCapacity) {
  const float r = 1.0f / sim.DELT;
  for (int k = 1; k <= sim.numLayers; ++k) {
    auto ibound = layerSlice(sim, sim.arrays.IBOUND, k);
    auto primary = layerSlice(sim, primaryCapacity, k);
    auto headOld = layerSlice(sim, sim.arrays.headOld, k);
    auto hcof = layerSlice(sim, sim.arrays.hcof, k);
    auto rhs = layerSlice(sim, sim.arrays.RHS, k);
    if (layers.hasTop(k)) {
      convertibleStorage(ibound, primary, layerSlice(sim, secondaryCapacity, layers.topSlot[k]),
                         layerTop(sim, layers, k), layerSlice(sim, sim.arrays.headNew, k), headOld,
                         hcof, rhs, r);
    } else {
      confinedStorage(ibound, primary, headOld, hcof, rhs, r);
    }
  }
}

void verticalFlowCorrection(Sim& sim, const LayerTable& layers, BelowTop form) {
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  for (int k = 2; k <= sim.numLayers; ++k) {
    if (!layers.hasTop(k)) continue;
    const std::size_t first = (k - 1) * nrc;  // cells of layer k
    const std::size_t above = first - nrc;    // cells of layer k - 1
    const float* __restrict top = layerTop(sim, layers, k).data();
    const std::int32_t* __restrict ib = sim.view(sim.arrays.IBOUND).data() + first;
    const std::int32_t* __restrict ibAbove = ib - nrc;
    const double* __restrict head = sim.view(sim.arrays.headNew).data() + first;
    const float* __restrict lower = sim.view(sim.arrays.condLower).data() + above;
    float* __restrict hcof = sim.view(sim.arrays.hcof).data() + first;
    float* __restrict rhs = sim.view(sim.arrays.RHS).data() + first;
    float* __restrict rhsAbove = sim.view(sim.arrays.RHS).data() + above;
    // Every term is subtracted, +0 where it does not apply (an addition as the subtraction of
    // its negative), so that a cell it does not apply to is left as it is, -0 included.
    for (std::size_t n = 0; n < nrc; ++n) {
      const float h = static_cast<float>(head[n]);
      const bool below = !(h >= top[n]);
      rhsAbove[n] = rhsAbove[n] - keptIf(below & (ibAbove[n] > 0), lower[n] * (top[n] - h));
    }
    if (form == BelowTop::kExplicit) {
      for (std::size_t n = 0; n < nrc; ++n) {
        const float h = static_cast<float>(head[n]);
        const bool take = !(h >= top[n]) & (ib[n] > 0);
        rhs[n] = rhs[n] - keptIf(take, -(lower[n] * (top[n] - h)));
      }
    } else {
      for (std::size_t n = 0; n < nrc; ++n) {
        const float h = static_cast<float>(head[n]);
        const bool take = !(h >= top[n]) & (ib[n] > 0);
        rhs[n] = rhs[n] - keptIf(take, -(top[n] * lower[n]));
        hcof[n] = hcof[n] - keptIf(take, -lower[n]);
      }
    }
  }
}

}  // namespace aq
