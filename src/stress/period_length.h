#pragma once
// The length of the current stress period summed again from its first time-step length, its
// number of steps and its multiplier: the span over which the time-variant boundaries
// interpolate, so that their fraction of the period reaches 1 at the end of its last step.
// The specified heads and the reservoirs form it with the same factors in another order; in
// single precision the two can differ in the last place, so each package keeps its own.
#include "core/sim.h"

namespace aq {

namespace detail {

inline float multiplierPower(const Sim& sim) {
  float power = 1.0f;
  for (int n = 0; n < sim.numSteps; ++n) power *= sim.TSMULT;
  return power;
}

}  // namespace detail

// Both are called after the basic package has set the period's first DELT, numSteps and
// TSMULT. (1 - TSMULT^n) x DELT x 1/(1 - TSMULT), as the specified heads form it.
inline float periodLengthFromSteps(const Sim& sim) {
  if (sim.TSMULT == 1.0f) return static_cast<float>(sim.numSteps) * sim.DELT;
  return (1.0f - detail::multiplierPower(sim)) * sim.DELT * (1.0f / (1.0f - sim.TSMULT));
}

// 1/(1 - TSMULT) x (1 - TSMULT^n) x DELT, as the reservoirs form it.
inline float reservoirPeriodLength(const Sim& sim) {
  if (sim.TSMULT == 1.0f) return static_cast<float>(sim.numSteps) * sim.DELT;
  return (1.0f / (1.0f - sim.TSMULT)) * (1.0f - detail::multiplierPower(sim)) * sim.DELT;
}

}  // namespace aq
