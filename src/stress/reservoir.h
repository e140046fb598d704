#pragma once
// Reservoirs: sets of grid columns whose water surface rises and falls over the land surface
// in time. A column is flooded while the stage stands above its land surface, and then leaks
// to one aquifer cell through a bed of given conductivity and thickness, as a river does.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct Reservoir {
  int count = 0;        // reservoirCount
  int cbcUnit = 0;      // > 0 unit of the whole-grid leakage records
  int option = 0;       // 1 top layer, 2 layer per column, 3 highest active cell
  int printFlag = 0;    // > 0 print the reservoir conditions every step
  int tablePoints = 0;  // points of the stage-volume tables

  PoolArray<std::int32_t> map;    // reservoir number per column, 0 none
  PoolArray<std::int32_t> layer;  // connected layer per column (option 2 only)
  PoolArray<float> landSurface;   // top of the bed
  PoolArray<float> bedConductance;
  PoolArray<float> bedBottom;
  PoolArray<float> stage;      // per reservoir, the current stage
  PoolArray<float> stageEnds;  // per reservoir, the stages at the start and end of the period
};

// The area flooded in reservoir n (1-based) at `stage` and the volume of water above the
// land surface: the sums over its columns whose land surface lies below the stage.
struct FloodedExtent {
  float area = 0, volume = 0;
};
FloodedExtent floodedExtent(const Sim& sim, const Reservoir& pkg, int n, float stage);

void reservoirAllocate(Sim& sim, Reservoir& pkg);
// First period: the map, the bed and the stage-volume tables. Every period: the stages at the
// start and the end of the period, and stepPeriodLength.
void reservoirReadPrepare(Sim& sim, Reservoir& pkg);
// The stage of every reservoir at the end of the new step, and the conditions table.
void reservoirAdvance(Sim& sim, Reservoir& pkg);
void reservoirFormulate(Sim& sim, Reservoir& pkg);
void reservoirBudget(Sim& sim, Reservoir& pkg);

}  // namespace aq
