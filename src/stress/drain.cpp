#include "stress/drain.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void drainAllocate(Sim&, Drain&) {}
void drainReadPrepare(Sim&, Drain&) {}
void drainFormulate(Sim&, Drain&) {}
void drainBudget(Sim&, Drain&) {}

}  // namespace aq
