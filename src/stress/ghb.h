#pragma once
// General-head boundaries.
#include "driver/sim.h"

namespace aq {

struct Ghb {};

void ghbAllocate(Sim& sim, Ghb& pkg);
void ghbReadPrepare(Sim& sim, Ghb& pkg);
void ghbFormulate(Sim& sim, Ghb& pkg);
void ghbBudget(Sim& sim, Ghb& pkg);

}  // namespace aq
