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
    const float s = ib[c] > 0 ? cap[c] * r : 0.0f;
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
  for (std::size_t c = 0; c < n; ++c) {
    if (ibound[c] <= 0) continue;
    const float z = top[c];
    const float s1 = primary[c] * r, s2 = secondary[c] * r;
    const float h0 = headOld[c], h = static_cast<float>(head[c]);
    const float sOld = h0 > z ? s1 : s2;
    const float sNew = h > z ? s1 : s2;
    rhs[c] -= sOld * (h0 - z);
    rhs[c] -= sNew * z;
    hcof[c] -= sNew;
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
  auto ibound = sim.view(sim.arrays.IBOUND);
  auto head = sim.view(sim.arrays.headNew);
  auto lower = sim.view(sim.arrays.condLower);
  auto hcof = sim.view(sim.arrays.hcof);
  auto rhs = sim.view(sim.arrays.RHS);
  for (int k = 2; k <= sim.numLayers; ++k) {
    if (!layers.hasTop(k)) continue;
    auto top = layerTop(sim, layers, k);
    const std::size_t first = (k - 1) * nrc;  // cells of layer k
    const std::size_t above = first - nrc;    // cells of layer k - 1
    for (std::size_t n = 0; n < nrc; ++n) {
      const float h = static_cast<float>(head[first + n]);
      if (h >= top[n]) continue;
      const float drop = top[n] - h;
      const float c = lower[above + n];
      if (ibound[first + n] > 0) {
        if (form == BelowTop::kExplicit) {
          rhs[first + n] += c * drop;
        } else {
          rhs[first + n] += top[n] * c;
          hcof[first + n] += c;
        }
      }
      if (ibound[above + n] > 0) rhs[above + n] -= c * drop;
    }
  }
}

}  // namespace aq
