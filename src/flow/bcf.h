#pragma once
// Block-centred flow: layer types, conductances, storage, wetting and drying, budget terms.
#include "driver/sim.h"

namespace aq {

struct Bcf {};

void bcfAllocate(Sim& sim, Bcf& pkg);
void bcfReadPrepare(Sim& sim, Bcf& pkg);
void bcfAdvance(Sim& sim, Bcf& pkg);
void bcfFormulate(Sim& sim, Bcf& pkg);
void bcfBudget(Sim& sim, Bcf& pkg);

}  // namespace aq
