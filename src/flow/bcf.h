#pragma once
// Block-centred flow: layer types, conductances, storage, wetting and drying, budget terms.
#include <array>
#include <cstdint>
#include <span>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

// Marks a cell wetted during the current pass over its layer; reset to 1 after the pass.
inline constexpr std::int32_t kWetMarker = 30000;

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

  // Layer types with the bottom and top elevations, and the averaging rule of every layer
  // (1-based by layer).
  LayerTable layers;
  std::array<int, kMaxFlowLayers + 1> LAYAVG{};

  // Pool arrays; slices of numCols x numRows, by layer or by slot.
  PoolArray<float> primaryStorage;    // every layer, transient only
  PoolArray<float> secondaryStorage;  // by topSlot, transient only
  PoolArray<float> anisotropy;        // one value per layer
  PoolArray<float> hydCond;           // by bottomSlot
  PoolArray<float> WETDRY;            // by bottomSlot, wetting only
  PoolArray<float> condLowerSaved;    // numLayers - 1 layers, wetting only

  bool transient() const { return steadyStateFlag == 0; }
  bool convertible(int k) const { return layers.convertible(k); }
  bool hasTop(int k) const { return layers.hasTop(k); }
};

void bcfAllocate(Sim& sim, Bcf& pkg);
void bcfReadPrepare(Sim& sim, Bcf& pkg);
void bcfAdvance(Sim& sim, Bcf& pkg);
void bcfFormulate(Sim& sim, Bcf& pkg);
void bcfBudget(Sim& sim, Bcf& pkg);

}  // namespace aq
