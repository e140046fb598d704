#pragma once
// Wells: specified pumping and injection rates at listed cells.
#include "core/sim.h"
#include "stress/point_list.h"

namespace aq {

// Record: layer, row, column, rate (positive into the aquifer).
struct Well {
  PointList list;
};

// The kind table: record fields, listing texts and the link rate.
extern const PointListKind kWells;

void wellAllocate(Sim& sim, Well& pkg);
void wellReadPrepare(Sim& sim, Well& pkg);
void wellFormulate(Sim& sim, Well& pkg);
void wellBudget(Sim& sim, Well& pkg);

}  // namespace aq
