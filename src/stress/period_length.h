#pragma once
// The length of the current stress period summed again from its first time-step length, its
// number of steps and its multiplier: the span over which the time-variant boundaries
// interpolate, so that their fraction of the period reaches 1 at the end of its last step.
#include "core/sim.h"

namespace aq {

// Called after the basic package has set the period's first DELT, numSteps and TSMULT.
inline float periodLengthFromSteps(const Sim& sim) {
  if (sim.TSMULT == 1.0f) return static_cast<float>(sim.numSteps) * sim.DELT;
  float power = 1.0f;
  for (int n = 0; n < sim.numSteps; ++n) power *= sim.TSMULT;
  return (1.0f - power) * sim.DELT * (1.0f / (1.0f - sim.TSMULT));
}

}  // namespace aq
