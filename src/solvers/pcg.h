#pragma once
// The preconditioned conjugate-gradient solver.
#include "driver/sim.h"

namespace aq {

struct Pcg {};

void pcgAllocate(Sim& sim, Pcg& pkg);
void pcgReadPrepare(Sim& sim, Pcg& pkg);
void pcgSolve(Sim& sim, Pcg& pkg);

}  // namespace aq
