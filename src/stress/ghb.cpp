#include "stress/ghb.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void ghbAllocate(Sim&, Ghb&) {}
void ghbReadPrepare(Sim&, Ghb&) {}
void ghbFormulate(Sim&, Ghb&) {}
void ghbBudget(Sim&, Ghb&) {}

}  // namespace aq
