#pragma once
// Rivers: leakage between river reaches and the aquifer.
#include "core/sim.h"
#include "stress/point_list.h"

namespace aq {

// Record: layer, row, column, river stage, conductance, river bottom elevation.
struct River {
  PointList list;
};

// The kind table: record fields, listing texts and the link rate.
extern const PointListKind kRivers;

void riverAllocate(Sim& sim, River& pkg);
void riverReadPrepare(Sim& sim, River& pkg);
void riverFormulate(Sim& sim, River& pkg);
void riverBudget(Sim& sim, River& pkg);

}  // namespace aq
