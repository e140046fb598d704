#pragma once
// The strongly implicit procedure.
#include "driver/sim.h"

namespace aq {

struct Sip {};

void sipAllocate(Sim& sim, Sip& pkg);
void sipReadPrepare(Sim& sim, Sip& pkg);
void sipSolve(Sim& sim, Sip& pkg);

}  // namespace aq
