#pragma once
// Areal recharge: a specified flux per unit area into one cell of every vertical column.
#include <cstdint>

#include "core/sim.h"

namespace aq {

struct Recharge {
  int option = 0;   // 1 top layer, 2 layer given by IRCH, 3 highest active cell
  int cbcUnit = 0;  // > 0 unit of the cell-by-cell budget file
  PoolArray<float> RECH;          // volumetric rate per column (flux times cell area)
  PoolArray<std::int32_t> IRCH;   // layer per column; options 2 and 3 only
  bool rechargeRead = false;      // RECH has been read in some stress period
  bool layersRead = false;        // IRCH has been read (option 2)
};

void rechargeAllocate(Sim& sim, Recharge& pkg);
void rechargeReadPrepare(Sim& sim, Recharge& pkg);
void rechargeFormulate(Sim& sim, Recharge& pkg);
void rechargeBudget(Sim& sim, Recharge& pkg);

}  // namespace aq
