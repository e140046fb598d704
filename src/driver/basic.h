#pragma once
// The basic package: title, grid, options, boundary array, starting heads and time stepping.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct Basic {
  float noFlowHead = 0;        // the head given to no-flow cells, as read
  std::int64_t firstCell = 0;  // poolNext before the basic arrays were reserved
};

// Reads the name file, then the title, the dimensions and the options.
void basicDefine(Sim& sim, Basic& pkg);
// Reads the storage options and reserves the basic arrays.
void basicAllocate(Sim& sim, Basic& pkg);
// Reads the boundary array, the no-flow head and the starting heads; starts output control.
void basicReadPrepare(Sim& sim, Basic& pkg);
// Reads the stress-period record and computes the first time-step length.
void basicStressSetup(Sim& sim, Basic& pkg);
// Opens a time step: its length, the elapsed times, and headOld := headNew.
void basicAdvance(Sim& sim, Basic& pkg);
// Clears hcof and RHS for the other packages to add their terms.
void basicFormulate(Sim& sim, Basic& pkg);
void basicOutputControl(Sim& sim, Basic& pkg);
void basicOutput(Sim& sim, Basic& pkg);

// The first step length of a period: PERLEN / numSteps, or with TSMULT other than 1 the first
// term of the geometric series of numSteps terms that adds up to PERLEN (computed in extended
// precision).
float firstStepLength(float perlen, int numSteps, float tsmult);

}  // namespace aq
