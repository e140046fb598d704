#pragma once
// General-head boundaries.
#include "core/sim.h"
#include "stress/point_list.h"

namespace aq {

// Record: layer, row, column, boundary head, conductance.
struct Ghb {
  PointList list;
};

// The kind table: record fields, listing texts and the link rate.
extern const PointListKind kGeneralHeads;

void ghbAllocate(Sim& sim, Ghb& pkg);
void ghbReadPrepare(Sim& sim, Ghb& pkg);
void ghbFormulate(Sim& sim, Ghb& pkg);
void ghbBudget(Sim& sim, Ghb& pkg);

}  // namespace aq
