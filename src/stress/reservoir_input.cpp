// The input of the reservoirs: once, the map of their columns, the bed and the stage-volume
// tables; in every stress period, the stages at its start and end.
#include <algorithm>
#include <span>
#include <string>

#include "core/input_context.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/areal.h"
#include "stress/period_length.h"
#include "stress/reservoir.h"

namespace aq {

namespace {

constexpr std::string_view kCode = "RES";
constexpr std::string_view kLayerTitle = "   RESERVOIR LAYER INDEX";

// Map values below 1 or above count belong to no reservoir, the same rule the leakage walk
// applies.
bool inReservoir(const Reservoir& pkg, int n) { return n >= 1 && n <= pkg.count; }

// Columns over an inactive or constant-head top cell leave their reservoir; every reservoir
// must keep at least one column.
void removeColumnsOverInactiveCells(Sim& sim, Reservoir& pkg) {
  std::span<std::int32_t> map = sim.view(pkg.map);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  // The first map.size() entries of IBOUND are the top layer, so the top cell decides even when
  // the option connects the reservoir to a deeper one.
  for (std::size_t c = 0; c < map.size(); ++c) {
    if (ibound[c] <= 0) map[c] = 0;
  }
  // Counting comes after the clearing, so that a reservoir emptied by it stops the run; the tables
  // later rely on each reservoir having a column.
  for (int n = 1; n <= pkg.count; ++n) {
    const int columns = static_cast<int>(std::count(map.begin(), map.end(), n));
    if (columns == 0) {
      throw Stop(formatMessage("(1X,'NO ACTIVE CELLS FOUND FOR RESERVOIR ',I2,'.','  ABORTING...')",
                               n),
                 kListing);
    }
    writeLayout(sim.list(), "(1X,'NUMBER OF CELLS IN RESERVOIR ',I2,':',I6)", n, columns);
  }
}

// The bed as read (vertical conductivity and thickness) becomes its conductance and the
// elevation of its bottom.
void prepareBed(Sim& sim, Reservoir& pkg) {
  std::span<const std::int32_t> map = sim.view(pkg.map);
  std::span<const float> land = sim.view(pkg.landSurface);
  std::span<float> conductance = sim.view(pkg.bedConductance);
  std::span<float> bottom = sim.view(pkg.bedBottom);
  std::span<const float> delr = sim.view(sim.arrays.DELR);
  std::span<const float> delc = sim.view(sim.arrays.DELC);
  std::size_t c = 0;
  for (int i = 0; i < sim.numRows; ++i) {
    for (int j = 0; j < sim.numCols; ++j, ++c) {
      if (!inReservoir(pkg, map[c])) continue;
      // Here bottom still holds the thickness and conductance the conductivity. Both are
      // overwritten in place, so a second pass without a new read would spoil them.
      const float thickness = bottom[c];
      // The negated test refuses a NaN as well as zero and negative values; the thickness is a
      // divisor below.
      if (!(thickness > 0.0f)) {
        throw Stop(formatMessage("(1X/1X,'RES INPUT: THE BED THICKNESS OF ROW',I6,', COLUMN',I6,"
                                 "' IN RESERVOIR',I3,' IS',G12.4,'; IT MUST BE GREATER THAN 0')",
                                 i + 1, j + 1, map[c], thickness),
                   kListing);
      }
      // Conductivity times cell area over thickness: a cell of 100 by 200 with conductivity 0.5
      // and thickness 2 gives 5000.
      conductance[c] = delr[j] * conductance[c] * delc[i] * (1.0f / thickness);
      bottom[c] = land[c] - thickness;
    }
  }
}

void printStageVolumeTables(Sim& sim, const Reservoir& pkg) {
  std::span<const std::int32_t> map = sim.view(pkg.map);
  std::span<const float> land = sim.view(pkg.landSurface);
  UnitFile& out = sim.list();
  for (int n = 1; n <= pkg.count; ++n) {
    float lowest = 9.99E10f, highest = -9.99E10f;
    for (std::size_t c = 0; c < map.size(); ++c) {
      if (map[c] != n) continue;
      lowest = std::min(lowest, land[c]);
      highest = std::max(highest, land[c]);
    }
    writeLayout(out, "(1X,'STAGE-VOLUME TABLE FOR RESERVOIR',I2/6X,'STAGE       VOLUME         "
                     "AREA'/3X,36('-')/1X,G10.5,2(11X,'0.0'))",
                n, lowest);
    if (pkg.tablePoints <= 0) continue;
    // Equal steps from the lowest to the highest land surface. Land at 10 and 20 with 4 points
    // gives steps of 2.5 and rows at 12.5, 15, 17.5 and 20; in the last row the column at 20 is
    // still dry, since flooding needs a stage above the land.
    const float increment = (highest - lowest) * (1.0f / static_cast<float>(pkg.tablePoints));
    float stage = lowest;
    for (int p = 0; p < pkg.tablePoints; ++p) {
      stage += increment;
      const FloodedExtent extent = floodedExtent(sim, pkg, n, stage);
      writeLayout(out, "(1X,G10.5,2G14.5)", stage, extent.volume, extent.area);
    }
    writeLayout(out, "(1X,' ')");
  }
}

// The order matters: the arrays follow one another in the input, the map is cleared before the
// layers are checked, the bed conversion needs the land surface, and the tables need the final
// map.
void readOnce(Sim& sim, Reservoir& pkg, int unit) {
  readColumnIntegers(sim, kCode, sim.view(pkg.map), "      RESERVOIR LOCATION", unit);
  removeColumnsOverInactiveCells(sim, pkg);
  if (pkg.option == 2) {
    std::span<const std::int32_t> map = sim.view(pkg.map);
    std::span<std::int32_t> layers = sim.view(pkg.layer);
    readColumnIntegers(sim, kCode, layers, kLayerTitle, unit);
    for (std::size_t c = 0; c < map.size(); ++c) {
      // Layer numbers are checked just for columns still in a reservoir, since the leakage walk
      // skips the others.
      if (inReservoir(pkg, map[c])) checkLayerNumber(sim, kCode, kLayerTitle, c, layers[c]);
    }
  }
  readColumnArray(sim, kCode, sim.view(pkg.landSurface), "RESERVOIR LAND SURF ELEV", unit, false);
  readColumnArray(sim, kCode, sim.view(pkg.bedConductance), "  RES. BED VERT HYD COND", unit,
                  false);
  readColumnArray(sim, kCode, sim.view(pkg.bedBottom), " RESERVOIR BED THICKNESS", unit, false);
  prepareBed(sim, pkg);
  printStageVolumeTables(sim, pkg);
}

}  // namespace

void reservoirReadPrepare(Sim& sim, Reservoir& pkg) {
  const int unit = sim.unitOf(kRES);
  if (sim.periodIndex == 1) readOnce(sim, pkg, unit);
  UnitFile& file = sim.units.at(unit);
  std::span<float> ends = sim.view(pkg.stageEnds);
  for (int n = 1; n <= pkg.count; ++n) {
    auto context = [&] {
      return formatMessage("(1X,'RES INPUT: ERROR IN THE STAGES OF RESERVOIR',I3,' IN STRESS "
                           "PERIOD',I4)",
                           n, sim.periodIndex);
    };
    readInContext(context, [&] {
      std::string line = nextInputLine(file, [&] {
        return formatMessage("('RES STAGES OF RESERVOIR',I3,' IN STRESS PERIOD',I4)", n,
                             sim.periodIndex);
      });
      // Reservoir 3 fills elements 4 and 5, the order in which reservoirAdvance reads them back.
      readLayoutFromLine(line, file, "(2F10.0)", ends[2 * (n - 1)], ends[2 * (n - 1) + 1]);
    });
  }
  // Renewed in every period, since reservoirAdvance divides the elapsed time by it.
  sim.stepPeriodLength = reservoirPeriodLength(sim);
}

}  // namespace aq
