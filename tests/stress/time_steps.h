#pragma once
// The clock of a hand-built model: a stress period set up and its time steps advanced as the
// basic package does, so that the time-variant boundaries see the times of a real run.
#include "driver/basic.h"
#include "stress_fixture.h"

namespace aq::testing {

// The basic package's period setup: length, steps, multiplier and the first step length.
inline void startPeriod(Sim& sim, int period, float perlen, int steps, float tsmult) {
  sim.periodIndex = period;
  sim.PERLEN = perlen;
  sim.numSteps = steps;
  sim.TSMULT = tsmult;
  sim.DELT = firstStepLength(perlen, steps, tsmult);
  sim.periodTime = 0;
}

// The basic package's advance to step `step` of the period: its length, the elapsed times
// and headOld := headNew.
inline void advanceClock(Sim& sim, int step) {
  Basic bas;
  sim.stepIndex = step;
  basicAdvance(sim, bas);
}

}  // namespace aq::testing
