#pragma once
// Evapotranspiration from the water table.
#include "driver/sim.h"

namespace aq {

struct Evapotranspiration {};

void evtAllocate(Sim& sim, Evapotranspiration& pkg);
void evtReadPrepare(Sim& sim, Evapotranspiration& pkg);
void evtFormulate(Sim& sim, Evapotranspiration& pkg);
void evtBudget(Sim& sim, Evapotranspiration& pkg);

}  // namespace aq
