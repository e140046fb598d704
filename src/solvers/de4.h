#pragma once
// The direct solver: the active cells numbered in alternating-diagonal order, so that the
// upper part of the equations couples only to the lower part; the upper part is eliminated
// exactly and the reduced lower system by banded Gaussian elimination. It solves once per
// time step, once per outer iteration, or several times per step on one factorization, and
// keeps its factorization across steps while a linear problem's matrix does not change.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct De4 {
  // Settings.
  int d4IterMax = 0;            // maximum iterations, external or internal
  int MXUP = 0, MXLOW = 0;      // capacities for upper and lower equations
  int MXBW = 0;                 // capacity for the band width plus one of the lower system
  int IFREQ = 0;                // 1, 2 or 3: when the matrix is eliminated
  int solverPrintMode = 0;      // 0 full printout, 1 iteration counts only, 2 nothing
  float accelParam = 0;
  float headCloseCrit = 0;
  int changePrintInterval = 0;
  int d4Direction = 0;          // ordering code 1..6
  int d4UpperWidth = 0;         // entries per upper equation: 7, or 5 on a grid one cell thick
  int internalIterMax = 0;      // solves per call

  // Kept between calls: the step length seen at the last call, and the counts and band width
  // of the last elimination (the factorization in the pool arrays).
  float lastDelt = 0;
  bool factored = false;
  int upperCount = 0, lowerCount = 0, lowerBandWidth = 0;
  int eliminations = 0;  // eliminations done in the run

  // Pool arrays, reserved in this order.
  PoolArray<float> upperCoef;
  PoolArray<std::int32_t> upperLinks;
  PoolArray<float> lowerBand;
  PoolArray<std::int32_t> d4EqNumber;
  PoolArray<float> d4Rhs;
  PoolArray<std::int32_t> maxChangeCellByIter;  // layer, row, column per iteration
  PoolArray<float> maxChangeByIter;
};

void de4Allocate(Sim& sim, De4& pkg);
// Reads the solution settings and sets the driver's MXITER from the mode.
void de4ReadPrepare(Sim& sim, De4& pkg);
void de4Solve(Sim& sim, De4& pkg);

}  // namespace aq
