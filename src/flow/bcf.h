#pragma once
// Block-centred flow: layer types, conductances, storage, wetting and drying, budget terms.
#include <array>
#include <cstdint>
#include <span>

#include "core/sim.h"

namespace aq {

inline constexpr int kMaxFlowLayers = 200;

// Marks a cell wetted during the current pass over its layer; reset to 1 after the pass.
inline constexpr std::int32_t kWetMarker = 30000;

// Head given to cells found to have no conductance at all.
inline constexpr double kEliminatedHead = static_cast<double>(888.88f);

// Interblock transmissivity averaging codes (LAYAVG).
inline constexpr int kHarmonic = 0, kArithmetic = 10, kLogarithmic = 20, kUnconfined = 30;

struct Bcf {
  // Options.
  int steadyStateFlag = 0;  // nonzero: steady state; read by other packages too
  int cbcUnitFlag = 0;      // < 0 list constant-head flows, > 0 budget file unit
  float dryHead = 0;
  int wettingFlag = 0;
  float wettingFactor = 0;
  int wettingInterval = 0;
  int wetHeadMethod = 0;

  // Per-layer tables, 1-based by layer.
  std::array<int, kMaxFlowLayers + 1> LAYCON{};
  std::array<int, kMaxFlowLayers + 1> LAYAVG{};
  std::array<int, kMaxFlowLayers + 1> bottomSlot{};  // ordinal among type 1/3 layers, else 0
  std::array<int, kMaxFlowLayers + 1> topSlot{};     // ordinal among type 2/3 layers, else 0
  int bottomLayerCount = 0;                          // layers of type 1 or 3
  int topLayerCount = 0;                             // layers of type 2 or 3

  // Pool arrays; slices of numCols x numRows, by layer or by slot.
  PoolArray<float> primaryStorage;    // every layer, transient only
  PoolArray<float> secondaryStorage;  // by topSlot, transient only
  PoolArray<float> anisotropy;        // one value per layer
  PoolArray<float> cellBottom;        // by bottomSlot
  PoolArray<float> hydCond;           // by bottomSlot
  PoolArray<float> cellTop;           // by topSlot
  PoolArray<float> WETDRY;            // by bottomSlot, wetting only
  PoolArray<float> condLowerSaved;    // numLayers - 1 layers, wetting only

  bool transient() const { return steadyStateFlag == 0; }
  bool convertible(int k) const { return LAYCON[k] == 1 || LAYCON[k] == 3; }
  bool hasTop(int k) const { return LAYCON[k] == 2 || LAYCON[k] == 3; }
};

// The numCols x numRows slice number `slot` (1-based) of a layered array.
template <class T>
std::span<T> layerSlice(const Sim& sim, const PoolArray<T>& a, int slot) {
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  return sim.view(a).subspan((slot - 1) * nrc, nrc);
}

// Top elevations of layer k (a layer of type 2 or 3).
inline std::span<float> bcfTop(const Sim& sim, const Bcf& pkg, int k) {
  return layerSlice(sim, pkg.cellTop, pkg.topSlot[k]);
}
// Bottom elevations of layer k (a layer of type 1 or 3).
inline std::span<float> bcfBottom(const Sim& sim, const Bcf& pkg, int k) {
  return layerSlice(sim, pkg.cellBottom, pkg.bottomSlot[k]);
}

void bcfAllocate(Sim& sim, Bcf& pkg);
void bcfReadPrepare(Sim& sim, Bcf& pkg);
void bcfAdvance(Sim& sim, Bcf& pkg);
void bcfFormulate(Sim& sim, Bcf& pkg);
void bcfBudget(Sim& sim, Bcf& pkg);

}  // namespace aq
