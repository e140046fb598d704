#include "stress/well.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void wellAllocate(Sim&, Well&) {}
void wellReadPrepare(Sim&, Well&) {}
void wellFormulate(Sim&, Well&) {}
void wellBudget(Sim&, Well&) {}

}  // namespace aq
