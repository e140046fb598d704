#pragma once
// The basic package's output at the end of a time step: the failure line of a step that did
// not converge, heads and drawdowns printed and saved as output control asks, the budget
// table, and the time summary with a page break when anything was printed.
#include "core/sim.h"

namespace aq {

void writeStepOutput(Sim& sim);

}  // namespace aq
