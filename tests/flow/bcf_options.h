#pragma once
// The record-1 line of the block-centred flow package's input.
#include <string>

#include "common/input_fields.h"

namespace aq::testing {

// Steady-state flag, budget unit flag, dry head, wetting flag, wetting factor, wetting
// interval and wetted-head equation, in fixed columns.
inline std::string optionsLine(int steady, int cbc, float dryHead = -1e30f, int wetting = 0,
                               float factor = 1.0f, int interval = 1, int method = 0) {
  return i10(steady) + i10(cbc) + g10(dryHead) + i10(wetting) + g10(factor) + i10(interval) +
         i10(method) + "\n";
}

}  // namespace aq::testing
