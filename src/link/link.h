#pragma once
// The flow-transport link file on unit 32: heads and flow terms of every time step, for the
// solute-transport model.
#include "core/sim.h"
#include "flow/flow_layers.h"
#include "stress/evapotranspiration.h"
#include "stress/point_list.h"
#include "stress/recharge.h"
#include "stress/stream.h"

namespace aq {

inline constexpr int kLinkUnit = 32;

void linkHeads(Sim& sim);
// The face flows and constant-head flows of the aquifer flow package whose layer table is
// `layers`.
void linkFlowTerms(Sim& sim, const LayerTable& layers);
// One list header, then one cell entry per entry of a list package (its code as the label),
// the rate from the kind's link rule; an entry in a cell that is not active carries 0.
void linkPointList(Sim& sim, const PointList& list, const PointListKind& kind);
void linkRecharge(Sim& sim, const Recharge& rch);
void linkEvapotranspiration(Sim& sim, const Evapotranspiration& evt);
// Stream reaches, written under the river label for the transport model.
void linkStreams(Sim& sim, const Stream& str);

}  // namespace aq
