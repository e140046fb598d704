#pragma once
// Rivers: leakage between river reaches and the aquifer.
#include "driver/sim.h"

namespace aq {

struct River {};

void riverAllocate(Sim& sim, River& pkg);
void riverReadPrepare(Sim& sim, River& pkg);
void riverFormulate(Sim& sim, River& pkg);
void riverBudget(Sim& sim, River& pkg);

}  // namespace aq
