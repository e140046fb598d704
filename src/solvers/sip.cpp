#include "solvers/sip.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void sipAllocate(Sim&, Sip&) {}
void sipReadPrepare(Sim&, Sip&) {}
void sipSolve(Sim&, Sip&) {}

}  // namespace aq
