#include "driver/basic.h"

// Not built yet: the driver refuses a name file that names this package.

namespace aq {

void basicDefine(Sim&, Basic&) {}
void basicAllocate(Sim&, Basic&) {}
void basicReadPrepare(Sim&, Basic&) {}
void basicStressSetup(Sim&, Basic&) {}
void basicAdvance(Sim&, Basic&) {}
void basicFormulate(Sim&, Basic&) {}
void basicOutputControl(Sim&, Basic&) {}
void basicOutput(Sim&, Basic&) {}

}  // namespace aq
