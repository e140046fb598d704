#include "flow/bcf.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void bcfAllocate(Sim&, Bcf&) {}
void bcfReadPrepare(Sim&, Bcf&) {}
void bcfAdvance(Sim&, Bcf&) {}
void bcfFormulate(Sim&, Bcf&) {}
void bcfBudget(Sim&, Bcf&) {}

}  // namespace aq
