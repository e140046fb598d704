#pragma once
// Drains: head-dependent outflow above a drain elevation.
#include "driver/sim.h"

namespace aq {

struct Drain {};

void drainAllocate(Sim& sim, Drain& pkg);
void drainReadPrepare(Sim& sim, Drain& pkg);
void drainFormulate(Sim& sim, Drain& pkg);
void drainBudget(Sim& sim, Drain& pkg);

}  // namespace aq
