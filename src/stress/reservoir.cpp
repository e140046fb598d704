/*
 * Makes each flooded grid column of a reservoir exchange water with one aquifer cell through a
 * bed. Allocation reads the options and reserves the arrays that the input code then fills. The
 * stages must be interpolated for a step before the matrix terms and the budget are formed,
 * because both compare them with the land surface. Both use the same column walk and change
 * formula at the bed bottom, so the budgeted leakage follows the equation that was solved.
 */
#include "stress/reservoir.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/areal.h"
#include "stress/list_budget.h"

namespace aq {

namespace {

constexpr const char* kLabel = " RESERV. LEAKAGE";

// Calls visit(cell, stage, column) for every column of a reservoir that the stage floods and
// that reaches an aquifer cell, in column order.
template <class Visit>
void forEachFloodedCell(const Sim& sim, const Reservoir& pkg, Visit&& visit) {
  std::span<const std::int32_t> map = sim.view(pkg.map);
  std::span<const std::int32_t> layers = sim.view(pkg.layer);
  std::span<const float> land = sim.view(pkg.landSurface);
  std::span<const float> stages = sim.view(pkg.stage);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  for (std::size_t c = 0; c < map.size(); ++c) {
    const int n = map[c];
    // Numbers outside 1..count mean that the column belongs to no reservoir; skipping them also
    // keeps stages[n - 1] within its array.
    if (n < 1 || n > pkg.count) continue;
    int layer = 0;
    const std::size_t cell = columnCell(sim, pkg.option, ibound, layers, c, layer);
    if (cell == kNoColumnCell) continue;
    const float stage = stages[n - 1];
    // A column whose land surface equals the stage stays dry, the same strict test as in
    // floodedExtent.
    if (land[c] < stage) visit(cell, stage, c);
  }
}

}  // namespace

// Sums over the map alone and, unlike the leakage walk, does not ask whether a column reaches an
// aquifer cell. With land at 10 and 13, a stage of 12 and cells of 100 by 50, one column counts:
// area 5000, volume 10000. With nothing flooded both stay zero.
FloodedExtent floodedExtent(const Sim& sim, const Reservoir& pkg, int n, float stage) {
  std::span<const std::int32_t> map = sim.view(pkg.map);
  std::span<const float> land = sim.view(pkg.landSurface);
  std::span<const float> delr = sim.view(sim.arrays.DELR);
  std::span<const float> delc = sim.view(sim.arrays.DELC);
  FloodedExtent extent;
  std::size_t c = 0;
  for (int i = 0; i < sim.numRows; ++i) {
    for (int j = 0; j < sim.numCols; ++j, ++c) {
      if (map[c] != n || land[c] >= stage) continue;
      extent.area += delc[i] * delr[j];
      // The depth times the row width, then times the column width, as the tables define it:
      // taking the cell area first can change the fifth digit of a printed volume.
      extent.volume += (stage - land[c]) * delc[i] * delr[j];
    }
  }
  return extent;
}

void reservoirAllocate(Sim& sim, Reservoir& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kRES);
  writeLayout(out,
              "('0','RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95',' INPUT READ FROM UNIT',I3)",
              unit);
  UnitFile& file = sim.units.at(unit);
  readInContext(" RES INPUT: ERROR IN THE FIRST RECORD", [&] {
    std::string line = nextInputLine(file, "RES FIRST RECORD");
    readLayoutFromLine(line, file, "(5I10)", pkg.count, pkg.cbcUnit, pkg.option, pkg.printFlag,
                       pkg.tablePoints);
  });
  // The count sizes the stage arrays below, so it is checked before anything is reserved.
  if (pkg.count < 1) {
    throw Stop(formatMessage("(1X,'ABORTING, NUMBER OF RESERVOIRS LESS THAN 1...')"), kListing);
  }
  writeLayout(out, "(1X,'TOTAL NUMBER OF RESERVOIRS: ',I3)", pkg.count);
  if (pkg.cbcUnit > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", pkg.cbcUnit);
  }
  switch (pkg.option) {
    case 1:
      writeLayout(out, "(1X,'OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER')");
      break;
    case 2:
      writeLayout(out, "(1X,'OPTION 2 -- RESERVOIR CONNECTED TO ONE SPECIFIED',' NODE IN EACH "
                       "VERTICAL COLUMN')");
      break;
    case 3:
      writeLayout(out, "(1X,'OPTION 3 -- RESERVOIR CONNECTED TO HIGHEST',' ACTIVE NODE IN EACH "
                       "VERTICAL COLUMN')");
      break;
    default:
      throw Stop(formatMessage("(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')"), kListing);
  }
  if (pkg.printFlag > 0) {
    writeLayout(out,
                "(1X,'RESERVOIR HEADS, AREAS, AND VOLUMES ','WILL BE PRINTED EACH TIME STEP')");
  }
  if (pkg.tablePoints < 1) {
    out.write(" Table of reservoir areas and volumes will not be calculated.\n");
  } else {
    writeLayout(out, "(I5,' points will be used in constructing table of ','reservoir areas and "
                     "volumes.')",
                pkg.tablePoints);
  }
  Pool& pool = sim.pool;
  const std::int64_t first = pool.next;
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  pkg.map = pool.reserve<std::int32_t>(nrc);
  if (pkg.option == 2) pkg.layer = pool.reserve<std::int32_t>(nrc);
  pkg.landSurface = pool.reserve<float>(nrc);
  pkg.bedConductance = pool.reserve<float>(nrc);
  // Holds the bed thickness as read until the first period's input code turns it into an
  // elevation.
  pkg.bedBottom = pool.reserve<float>(nrc);
  pkg.stage = pool.reserve<float>(pkg.count);
  // Two values per reservoir: reservoir n (from 1) has its start stage at 2(n - 1) and its end
  // stage right after.
  pkg.stageEnds = pool.reserve<float>(2 * static_cast<std::int64_t>(pkg.count));
  writePoolUse(sim, first,
               {.used = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR RESERVOIRS')",
                .total = "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I8)"});
}

void reservoirAdvance(Sim& sim, Reservoir& pkg) {
  // The elapsed share of the period, so reservoirReadPrepare must already have set
  // stepPeriodLength. With a length of 8 and a periodTime of 2 the share is 0.25, and stages
  // running from 10 to 14 give 11.
  const float fraction = (1.0f / sim.stepPeriodLength) * sim.periodTime;
  std::span<float> stages = sim.view(pkg.stage);
  std::span<const float> ends = sim.view(pkg.stageEnds);
  for (int n = 0; n < pkg.count; ++n) {
    const float start = ends[2 * n], end = ends[2 * n + 1];
    stages[n] = (end - start) * fraction + start;
  }
  if (pkg.printFlag <= 0) return;
  UnitFile& out = sim.list();
  writeLayout(out, "(1X,'RESERVOIR CONDITIONS FOR STRESS PERIOD ',I3,', STEP ',I3,' TIME ',G12.5/"
                   "2X,'RESERVOIR   HEAD',9X,'AREA',8X,'VOLUME'/2X,46('-'))",
              sim.periodIndex, sim.stepIndex, sim.totalTime);
  for (int n = 1; n <= pkg.count; ++n) {
    const FloodedExtent extent = floodedExtent(sim, pkg, n, stages[n - 1]);
    writeLayout(out, "(3X,I5,3X,3G12.5)", n, stages[n - 1], extent.area, extent.volume);
  }
}

void reservoirFormulate(Sim& sim, Reservoir& pkg) {
  std::span<const float> conductance = sim.view(pkg.bedConductance);
  std::span<const float> bottom = sim.view(pkg.bedBottom);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  forEachFloodedCell(sim, pkg, [&](std::size_t cell, float stage, std::size_t c) {
    // Below the bottom of the bed the leakage no longer depends on the head.
    const float cond = conductance[c];
    // The inflow cond * (stage - head) is split: the known part goes to rhs, the factor of the
    // head to hcof. With stage 12, cond 3 and bottom 8, rhs drops by 36 and hcof by 3, which at
    // head 10 stands for an inflow of 6. At head 8 or lower the inflow is fixed at 12 and rhs
    // alone changes.
    if (head[cell] > bottom[c]) {
      rhs[cell] -= stage * cond;
      hcof[cell] -= cond;
    } else {
      rhs[cell] -= (stage - bottom[c]) * cond;
    }
  });
}

void reservoirBudget(Sim& sim, Reservoir& pkg) {
  const bool save = sim.ICBCFL != 0 && pkg.cbcUnit > 0;
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  // The walk adds to flooded cells only, so whatever the shared grid held before must be cleared
  // first.
  if (save) std::fill(buff.begin(), buff.end(), 0.0f);
  std::span<const float> conductance = sim.view(pkg.bedConductance);
  std::span<const float> bottom = sim.view(pkg.bedBottom);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  float rateIn = 0, rateOut = 0;
  forEachFloodedCell(sim, pkg, [&](std::size_t cell, float stage, std::size_t c) {
    const double h = head[cell];
    // Positive into the aquifer. The test on the head has to match reservoirFormulate, or the
    // budget would not balance the solved equations. A head above the bottom is subtracted in
    // double and the result narrowed last.
    const float q = h > bottom[c] ? static_cast<float>((stage - h) * conductance[c])
                                  : (stage - bottom[c]) * conductance[c];
    if (save) buff[cell] += q;
    if (q < 0) {
      rateOut -= q;
    } else if (q > 0) {
      rateIn += q;
    }
  });
  if (save) saveBudgetGrid(sim, pkg.cbcUnit, kLabel);
  addBudgetEntry(sim.budget, rateIn, rateOut, sim.DELT, kLabel);
}

}  // namespace aq
