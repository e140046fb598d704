#pragma once
// The flow-transport link file on unit 32: heads and flow terms of every time step, for the
// solute-transport model.
#include "core/sim.h"
#include "flow/bcf.h"
#include "stress/drain.h"
#include "stress/evapotranspiration.h"
#include "stress/ghb.h"
#include "stress/recharge.h"
#include "stress/river.h"
#include "stress/well.h"

namespace aq {

inline constexpr int kLinkUnit = 32;

void linkHeads(Sim& sim);
void linkFlowTerms(Sim& sim, const Bcf& bcf);
void linkWells(Sim& sim, const Well& wel);
void linkDrains(Sim& sim, const Drain& drn);
void linkRecharge(Sim& sim, const Recharge& rch);
void linkEvapotranspiration(Sim& sim, const Evapotranspiration& evt);
void linkRivers(Sim& sim, const River& riv);
void linkGhb(Sim& sim, const Ghb& ghb);

}  // namespace aq
