#include "link/link.h"

// Not built yet: no link records are written.

namespace aq {

void linkHeads(Sim&) {}
void linkFlowTerms(Sim&, const Bcf&) {}
void linkWells(Sim&, const Well&) {}
void linkDrains(Sim&, const Drain&) {}
void linkRecharge(Sim&, const Recharge&) {}
void linkEvapotranspiration(Sim&, const Evapotranspiration&) {}
void linkRivers(Sim&, const River&) {}
void linkGhb(Sim&, const Ghb&) {}

}  // namespace aq
