#pragma once
// The layer table of an aquifer flow package (block-centred or general finite-difference),
// which the packages that work beside either of them read too: the type of every layer, the
// ordinals by which the layers of a type find their slices of the bottom and top elevations,
// and those elevations.
#include <array>
#include <cstddef>
#include <span>

#include "core/sim.h"
#include "io/layout.h"

namespace aq {

inline constexpr int kMaxFlowLayers = 200;

// Head given to cells found to have no conductance at all.
inline constexpr double kEliminatedHead = static_cast<double>(888.88f);

// Takes cell (j, i, k), found to have no conductance at all, out of the flow: it becomes
// inactive with the head kEliminatedHead, and the listing says so.
inline void eliminateCell(Sim& sim, int k, int i, int j) {
  const std::size_t c = sim.cellIndex(j, i, k);
  sim.view(sim.arrays.IBOUND)[c] = 0;
  sim.view(sim.arrays.headNew)[c] = kEliminatedHead;
  writeLayout(sim.list(),
              "(1X,'NODE (LAYER,ROW,COL)',3I4,"
              "' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')",
              k, i, j);
}

// The numCols x numRows slice number `slot` (1-based) of a layered array.
template <class T>
std::span<T> layerSlice(const Sim& sim, const PoolArray<T>& a, int slot) {
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  return sim.view(a).subspan((slot - 1) * nrc, nrc);
}

struct LayerTable {
  // Layer type, 1-based by layer: 0 confined; 1 water table (top layer only); 2 a fixed
  // transmissivity with a top; 3 a transmissivity that follows the head, capped at the top.
  std::array<int, kMaxFlowLayers + 1> LAYCON{};
  std::array<int, kMaxFlowLayers + 1> bottomSlot{};  // ordinal among type 1/3 layers, else 0
  std::array<int, kMaxFlowLayers + 1> topSlot{};     // ordinal among type 2/3 layers, else 0
  int bottomLayerCount = 0;                          // layers of type 1 or 3
  int topLayerCount = 0;                             // layers of type 2 or 3
  PoolArray<float> cellBottom;                       // by bottomSlot
  PoolArray<float> cellTop;                          // by topSlot

  bool convertible(int k) const { return LAYCON[k] == 1 || LAYCON[k] == 3; }
  bool hasTop(int k) const { return LAYCON[k] == 2 || LAYCON[k] == 3; }

  // Records the type of layer k, the layers above it having been recorded, and its slots.
  void setType(int k, int type) {
    if (k == 1) bottomLayerCount = topLayerCount = 0;
    LAYCON[k] = type;
    bottomSlot[k] = convertible(k) ? ++bottomLayerCount : 0;
    topSlot[k] = hasTop(k) ? ++topLayerCount : 0;
  }
};

// Top elevations of layer k (a layer of type 2 or 3).
inline std::span<float> layerTop(const Sim& sim, const LayerTable& layers, int k) {
  return layerSlice(sim, layers.cellTop, layers.topSlot[k]);
}
// Bottom elevations of layer k (a layer of type 1 or 3).
inline std::span<float> layerBottom(const Sim& sim, const LayerTable& layers, int k) {
  return layerSlice(sim, layers.cellBottom, layers.bottomSlot[k]);
}

// The head h of cell n (counted within its layer) of layer k as the flow through the top of
// the layer sees it: a cell of a layer with a top whose head lies below the top draws water
// from above as if its head stood at the top.
inline double headSeenFromAbove(const Sim& sim, const LayerTable& layers, int k, std::size_t n,
                                double h) {
  if (!layers.hasTop(k)) return h;
  const float top = layerTop(sim, layers, k)[n];
  return h < top ? static_cast<double>(top) : h;
}

// Saturated thickness of cell n of a convertible layer (bottoms `bottom`) at head h: from the
// bottom up to the head or, in a layer with a top (`top` not empty), to the top when the
// head stands above it.
inline float saturatedThickness(float h, std::span<const float> top, std::span<const float> bottom,
                                std::size_t n) {
  if (!top.empty() && h > top[n]) h = top[n];
  return h - bottom[n];
}

// Whether cell c of layer k has no conductance (in `lower`, the vertical conductances) to the
// layers above and below it; the top and bottom of the grid count as none.
inline bool noVerticalConnection(const Sim& sim, std::span<const float> lower, int k,
                                 std::size_t c) {
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  return (k == sim.numLayers || lower[c] == 0) && (k == 1 || lower[c - nrc] == 0);
}

// Cuts cell c of layer k off from the layers above and below, as every cell that leaves the
// flow is cut off.
inline void cutVerticalConductances(const Sim& sim, int k, std::size_t c) {
  std::span<float> lower = sim.view(sim.arrays.condLower);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  if (k < sim.numLayers) lower[c] = 0;
  if (k > 1) lower[c - nrc] = 0;
}

}  // namespace aq
