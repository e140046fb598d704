#pragma once
// The state that the driver owns for one simulation and hands to every stage by reference:
// the units, the pool, the grid, the time-stepping scalars and the basic model arrays.
#include <array>
#include <cstdint>
#include <string>

#include "core/budget.h"
#include "core/output_settings.h"
#include "core/pool.h"
#include "core/slots.h"
#include "io/units.h"

namespace aq {

struct BasicArrays {
  PoolArray<double> headNew;
  PoolArray<float> headOld;
  PoolArray<std::int32_t> IBOUND;
  PoolArray<float> condRight, condFront, condLower;
  PoolArray<float> hcof, RHS;
  PoolArray<float> DELR, DELC;
  PoolArray<std::int32_t> IOFLG;
  PoolArray<float> BUFF;       // the same cells as RHS unless IAPART != 0
  PoolArray<float> startHead;  // reserved only when ISTRT != 0
};

struct Sim {
  UnitTable units;
  Pool pool;

  // Name file results.
  int listUnit = 0;
  int basicUnit = 0;
  std::array<int, kSlotCount + 1> packageUnits{};  // 1-based by slot
  int unitOf(int slot) const { return packageUnits[slot]; }
  bool active(int slot) const { return packageUnits[slot] > 0; }
  UnitFile& list() { return units.at(listUnit); }

  // Model definition.
  std::array<std::string, 2> heading;
  int numLayers = 0, numRows = 0, numCols = 0, numCells = 0, numPeriods = 0;
  int timeUnit = 0;
  int freeFormat = 0, crossSection = 0, chToChFlag = 0;
  int IAPART = 0, ISTRT = 0;
  double noFlowHead = 0;

  // Time stepping.
  int periodIndex = 0, stepIndex = 0, iterIndex = 0, numSteps = 0;
  float PERLEN = 0, TSMULT = 0, DELT = 0, periodTime = 0, totalTime = 0;
  float stepPeriodLength = 0;
  int MXITER = 0;
  int converged = 0;

  // Output wanted at this step.
  int headOutputFlag = 0, budgetPrintFlag = 0, ICBCFL = 0;
  OutputControl oc;

  BudgetTable budget;
  BasicArrays arrays;

  template <class T>
  std::span<T> view(const PoolArray<T>& a) const {
    return pool.view(a);
  }
  // Linear index (0-based) of cell (column j, row i, layer k), all 1-based.
  std::size_t cellIndex(int j, int i, int k) const {
    return (static_cast<std::size_t>(k - 1) * numRows + (i - 1)) * numCols + (j - 1);
  }
};

}  // namespace aq
