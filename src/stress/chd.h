#pragma once
// Time-variant specified heads: listed cells become constant-head cells whose head runs
// linearly in time, over each stress period, from a starting head to an ending head.
#include "core/sim.h"

namespace aq {

struct Chd {
  int maxCount = 0;
  int count = 0;             // entries of the current list
  PoolArray<float> entries;  // per entry: layer, row, column, start head, ending head
};

inline constexpr int kChdEntryWidth = 5;

void chdAllocate(Sim& sim, Chd& pkg);
// Reads the period's list, marks its cells constant head and recomputes stepPeriodLength.
void chdReadPrepare(Sim& sim, Chd& pkg);
// Sets headNew and headOld of every listed cell to the head at the end of the new step.
void chdAdvance(Sim& sim, Chd& pkg);

}  // namespace aq
