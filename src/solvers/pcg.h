#pragma once
// The preconditioned conjugate-gradient solver: every outer iteration (a call) runs up to
// innerIterMax conjugate-gradient iterations on the linearised cell equations, preconditioned
// by a (modified) incomplete Cholesky factor or by a polynomial in the scaled matrix, and
// closes on both the largest head change and the largest residual.
#include <cstdint>
#include <vector>

#include "core/sim.h"

namespace aq {

struct Pcg {
  // Settings.
  int innerIterMax = 0;
  int precondType = 0;  // 1 modified incomplete Cholesky, 2 polynomial, else plain Cholesky
  float headCloseCrit = 0;
  float residCloseCrit = 0;
  float relaxFactor = 0;
  int polyBoundFlag = 0;  // 2: bound 2.0; otherwise computed from the matrix at every call
  int changePrintInterval = 0;
  int solverPrintMode = 0;  // 0 full report, 1 count lines only, > 1 nothing
  float dampFactor = 0;

  // State of the time step and of the current call.
  int innerIterTotal = 0;
  float polyBound = 0;
  float polyCoef[3] = {0, 0, 0};
  double diagShift = 0;
  float firstCholDiag = 0;
  double rho = 0, rhoPrevious = 0;
  double stepLength = 0;

  // Pool arrays, reserved in this order.
  PoolArray<float> pcgWork, pcgPrecond, pcgDirection;
  PoolArray<float> cholDiag;  // only when precondType != 2
  // Only when precondType == 2: the scaled system the iteration works on, a copy of the
  // conductances, the diagonal and the residual, so that the model's own are never rounded.
  PoolArray<float> scaledRight, scaledFront, scaledLower, scaledDiag, scaledResidual;
  PoolArray<float> maxChangeByIter;
  PoolArray<std::int32_t> maxChangeCellByIter;
  PoolArray<float> maxResidByIter;
  PoolArray<std::int32_t> maxResidCellByIter;
  PoolArray<std::int32_t> firstInnerFlag;

  // The row terms of the triangular sweeps (a few rows), outside the pool and sized once at
  // allocate, so the pool accounting lines stay as the package defines them.
  std::vector<float> rowTerms;
};

void pcgAllocate(Sim& sim, Pcg& pkg);
void pcgReadPrepare(Sim& sim, Pcg& pkg);
void pcgSolve(Sim& sim, Pcg& pkg);

}  // namespace aq
