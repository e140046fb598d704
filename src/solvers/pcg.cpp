#include "solvers/pcg.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void pcgAllocate(Sim&, Pcg&) {}
void pcgReadPrepare(Sim&, Pcg&) {}
void pcgSolve(Sim&, Pcg&) {}

}  // namespace aq
