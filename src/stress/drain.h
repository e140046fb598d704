#pragma once
// Drains: head-dependent outflow above a drain elevation.
#include "core/sim.h"
#include "stress/point_list.h"

namespace aq {

// Record: layer, row, column, drain elevation, conductance.
struct Drain {
  PointList list;
};

// The kind table: record fields, listing texts and the link rate.
extern const PointListKind kDrains;

void drainAllocate(Sim& sim, Drain& pkg);
void drainReadPrepare(Sim& sim, Drain& pkg);
void drainFormulate(Sim& sim, Drain& pkg);
void drainBudget(Sim& sim, Drain& pkg);

}  // namespace aq
