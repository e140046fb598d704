#pragma once
// Wells: specified pumping and injection rates at listed cells.
#include "driver/sim.h"

namespace aq {

struct Well {};

void wellAllocate(Sim& sim, Well& pkg);
void wellReadPrepare(Sim& sim, Well& pkg);
void wellFormulate(Sim& sim, Well& pkg);
void wellBudget(Sim& sim, Well& pkg);

}  // namespace aq
