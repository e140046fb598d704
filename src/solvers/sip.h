#pragma once
// The strongly implicit procedure: one approximate factorization of the seven-point cell
// equations per outer iteration, with a cycle of iteration parameters, alternating sweeps
// and a closure test on the largest head change.
#include <cstdint>
#include <vector>

#include "core/sim.h"

namespace aq {

struct Sip {
  // Settings.
  int iterParamCount = 0;
  float accelParam = 0;
  float headCloseCrit = 0;
  int seedSourceFlag = 0;  // 0: parameters from WSEED; otherwise a seed from the model
  float WSEED = 0;
  int changePrintInterval = 0;

  // Pool arrays, reserved in this order.
  PoolArray<float> upperCol, upperRow, upperLay;  // upper factor toward the following cells
  PoolArray<float> sipChange;                     // forward-pass value, then the head change
  PoolArray<float> maxChangeByIter;
  PoolArray<std::int32_t> maxChangeCellByIter;    // layer, row, column per iteration
  PoolArray<float> iterParams;

  // Scratch outside the pool, sized for the grid at allocate: the terms of the rows the passes
  // sweep side by side, and a row of zeros standing for the factor and conductances of a row or
  // layer outside the grid.
  std::vector<double> rowTerms;
  std::vector<float> zeroRow;
};

void sipAllocate(Sim& sim, Sip& pkg);
void sipReadPrepare(Sim& sim, Sip& pkg);
void sipSolve(Sim& sim, Sip& pkg);

// The iteration parameters 1 - seed^((k-1)/(n-1)), k = 1..n, in single precision; a single
// parameter is 0.
void sipParamsFromSeed(float seed, float* params, int count);

struct SipSeed {
  float average = 1.0f, minimum = 1.0f;
};
// The seed of the model: the average over active cells of the smallest of the three
// directional seeds, and the smallest cell seed.
SipSeed sipModelSeed(const Sim& sim);

}  // namespace aq
