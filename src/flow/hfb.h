#pragma once
// Horizontal flow barriers: thin vertical walls of low permeability (a cut-off wall, a fault)
// on the face between two horizontally adjacent cells. Each barrier joins its own
// conductance in series with the conductance of its face: once for layers of fixed
// transmissivity, at every outer iteration for convertible layers, after the aquifer flow
// package has formed that iteration's conductances.
#include <array>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

// The fields of one barrier record in barrierList: IROW1, ICOL1, IROW2, ICOL2 (whole
// numbers; after readPrepare the smaller row and column first) and the barrier's
// characteristic, its transmissivity (fixed layers) or hydraulic conductivity (convertible
// layers) divided by its width.
inline constexpr int kBarrierFields = 5;

struct Hfb {
  int barrierCount = 0;                                     // declared total
  std::array<int, kMaxFlowLayers + 1> layerBarrierCount{};  // 1-based by layer
  PoolArray<float> barrierList;  // the barriers of layer 1 first, then layer 2, ...
};

void hfbAllocate(Sim& sim, Hfb& pkg);
// `layers` is the layer table of the active aquifer flow package, whose readPrepare has
// formed the conductances of the fixed layers. Stops the run on a barrier that is not on a
// face between two cells of the grid.
void hfbReadPrepare(Sim& sim, Hfb& pkg, const LayerTable& layers);
// Reduces the conductances of the barrier faces of convertible layers, just formed by the
// aquifer flow package for this iteration.
void hfbFormulate(Sim& sim, const Hfb& pkg, const LayerTable& layers);

}  // namespace aq
