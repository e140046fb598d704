#include "stress/river.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void riverAllocate(Sim&, River&) {}
void riverReadPrepare(Sim&, River&) {}
void riverFormulate(Sim&, River&) {}
void riverBudget(Sim&, River&) {}

}  // namespace aq
