#pragma once
// Areal recharge.
#include "driver/sim.h"

namespace aq {

struct Recharge {};

void rechargeAllocate(Sim& sim, Recharge& pkg);
void rechargeReadPrepare(Sim& sim, Recharge& pkg);
void rechargeFormulate(Sim& sim, Recharge& pkg);
void rechargeBudget(Sim& sim, Recharge& pkg);

}  // namespace aq
