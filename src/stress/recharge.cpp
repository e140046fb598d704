#include "stress/recharge.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void rechargeAllocate(Sim&, Recharge&) {}
void rechargeReadPrepare(Sim&, Recharge&) {}
void rechargeFormulate(Sim&, Recharge&) {}
void rechargeBudget(Sim&, Recharge&) {}

}  // namespace aq
