#include "stress/evapotranspiration.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void evtAllocate(Sim&, Evapotranspiration&) {}
void evtReadPrepare(Sim&, Evapotranspiration&) {}
void evtFormulate(Sim&, Evapotranspiration&) {}
void evtBudget(Sim&, Evapotranspiration&) {}

}  // namespace aq
