#pragma once
// Slice-successive over-relaxation: every outer iteration is one block Gauss-Seidel sweep over
// the rows of the grid. The equations of a row's vertical section (all its columns and
// layers) are solved directly by banded elimination with the heads of the other rows held,
// and the changes, over-relaxed, are added to the heads before the next row is taken.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct Sor {
  // Settings.
  float accelParam = 0;
  float headCloseCrit = 0;
  int changePrintInterval = 0;

  // Pool arrays, reserved in this order.
  PoolArray<float> sliceBand;  // per slice equation: diagonal, then couplings 1..numLayers ahead
  PoolArray<float> sliceRhs;   // residual per slice equation, then its solution
  PoolArray<std::int32_t> sliceEqNumber;  // per (column, layer) of the slice, layer fastest
  PoolArray<float> maxChangeByIter;
  PoolArray<std::int32_t> maxChangeCellByIter;  // layer, row, column per iteration
};

void sorAllocate(Sim& sim, Sor& pkg);
void sorReadPrepare(Sim& sim, Sor& pkg);
void sorSolve(Sim& sim, Sor& pkg);

// Symmetric banded Gaussian elimination without pivoting, in single precision, of `n`
// equations whose `band` holds, `reach` + 1 entries per equation, the diagonal and the
// couplings to the next `reach` equations. `rhs` is overwritten by the solution. Returns 0,
// or the 1-based number of the first equation whose pivot is zero (the system is then left
// half eliminated).
int sorSolveSlice(float* band, float* rhs, int n, int reach);

}  // namespace aq
