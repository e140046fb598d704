#include "driver/driver.h"

namespace aq {

int runProgram(int, char**) { return 1; }

}  // namespace aq
