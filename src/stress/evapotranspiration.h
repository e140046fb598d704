#pragma once
// Evapotranspiration from the water table: a maximum rate at the ET surface that falls
// linearly to zero at the extinction depth below it.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct Evapotranspiration {
  int option = 0;   // 1 top layer, 2 layer given by IEVT
  int cbcUnit = 0;  // > 0 unit of the cell-by-cell budget file
  PoolArray<float> EVTR;          // maximum volumetric rate per column (rate times cell area)
  PoolArray<float> EXDP;          // extinction depth
  PoolArray<float> SURF;          // ET surface elevation
  PoolArray<std::int32_t> IEVT;   // layer per column; option 2 only
  // Which arrays have been read in some stress period, so that a reuse has something to keep.
  bool surfaceRead = false, rateRead = false, depthRead = false, layersRead = false;
};

void evtAllocate(Sim& sim, Evapotranspiration& pkg);
void evtReadPrepare(Sim& sim, Evapotranspiration& pkg);
void evtFormulate(Sim& sim, Evapotranspiration& pkg);
void evtBudget(Sim& sim, Evapotranspiration& pkg);

}  // namespace aq
