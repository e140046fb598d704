#pragma once
// General finite-difference flow: the alternative to block-centred flow whose input gives the
// conductances and storage capacities themselves rather than the aquifer's properties and
// cell sizes. Layers whose transmissivity follows the head are given conductance per unit
// saturated thickness; a cell that goes dry stays inactive (there is no wetting).
#include <array>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

// Head given to a cell that goes dry.
inline constexpr double kGfdDryHead = static_cast<double>(1.0E30f);

struct Gfd {
  int steadyStateFlag = 0;  // nonzero: steady state
  int cbcUnitFlag = 0;      // < 0 list constant-head flows, > 0 budget file unit

  LayerTable layers;

  // Pool arrays; slices of numCols x numRows, by layer or by slot.
  PoolArray<float> gfdPrimaryCapacity;    // every layer, transient only
  PoolArray<float> gfdSecondaryCapacity;  // by topSlot, transient only
  PoolArray<float> condPerThickRow;       // toward the next column, by bottomSlot
  PoolArray<float> condPerThickCol;       // toward the next row, by bottomSlot

  bool transient() const { return steadyStateFlag == 0; }
};

void gfdAllocate(Sim& sim, Gfd& pkg);
void gfdReadPrepare(Sim& sim, Gfd& pkg);
void gfdFormulate(Sim& sim, Gfd& pkg);
void gfdBudget(Sim& sim, Gfd& pkg);

}  // namespace aq
