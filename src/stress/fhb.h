#pragma once
// Specified flows and heads from time series: listed cells receive, at every time step, the
// mean over the step of a piecewise-linear flow series, or become constant-head cells whose
// head follows a head series; the series are given at specified times of the simulation,
// independent of the stress periods, and are all read once before the first period.
#include <array>
#include <cstdint>
#include <string>

#include "core/sim.h"

namespace aq {

inline constexpr int kFhbMaxAuxiliary = 5;
inline constexpr int kFhbCellWidth = 4;  // layer, row, column, IAUX

// The auxiliary variables of one kind of cell (flow or head).
struct FhbAuxiliary {
  int count = 0;
  std::array<std::string, kFhbMaxAuxiliary> names{};  // 16 characters each
  std::array<float, kFhbMaxAuxiliary> weights{};      // where in the step each is sampled
};

struct Fhb {
  int timeCount = 0;       // fhbTimeCount
  int flowCellCount = 0;
  int headCellCount = 0;
  int steadyOption = 0;    // steady state: 0 values of the first time, else interpolated
  int budgetFlag = 0;      // < 0 print, 0 none, > 0 budget file unit
  bool steadyRun = false;  // the flow package simulates steady state
  FhbAuxiliary flowAux, headAux;

  PoolArray<float> times;
  PoolArray<std::int32_t> flowCells;  // kFhbCellWidth per flow cell
  PoolArray<float> flowSeries;        // per flow cell: rates at each time, then each variable's
  PoolArray<float> flowCurrent;       // per flow cell: rate, budget flow, current variables
  PoolArray<std::int32_t> headCells;  // kFhbCellWidth per head cell
  PoolArray<float> headSeries;        // per head cell: heads at each time, then each variable's
  PoolArray<float> headAuxCurrent;    // per head cell: current variables
};

// Reads the dimensions, the auxiliary names and weights, and reserves the arrays; a package
// without cells cancels itself (its unit becomes 0). `steadyRun`: the flow package's
// steady-state flag is set.
void fhbAllocate(Sim& sim, Fhb& pkg, bool steadyRun);
// Reads the times and every series, once; marks the head cells constant head.
void fhbReadPrepare(Sim& sim, Fhb& pkg);
// The rates, heads and auxiliary values of the new step.
void fhbAdvance(Sim& sim, Fhb& pkg);
void fhbFormulate(Sim& sim, Fhb& pkg);
void fhbBudget(Sim& sim, Fhb& pkg);

}  // namespace aq
