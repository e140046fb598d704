/*
 * Draws water from one cell of each vertical column at a rate that depends on the head there.
 * Allocation fixes the option and reserves the arrays, and each stress period then reads or keeps
 * them. The formulate and budget steps both walk the columns through forEachEtCell and apply the
 * same three-way law, one as matrix terms and the other as a flow, so a change to the law has to
 * be made in both.
 */
#include "stress/evapotranspiration.h"

#include <algorithm>

#include "io/layout.h"
#include "io/stop.h"
#include "stress/areal.h"
#include "core/pool_use.h"

namespace aq {

namespace {

constexpr const char* kLabel = "              ET";

// The cell of column c from which ET is drawn: layer 1, or the layer IEVT names.
std::size_t etCell(const Sim& sim, const Evapotranspiration& pkg,
                   std::span<const std::int32_t> ievt, std::size_t c) {
  // Cells are numbered layer after layer, so a layer further down is nrc cells further on. With 10
  // columns, 5 rows, c = 7 and layer 3 the cell is 7 + 2 * 50 = 107.
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  // Layers count from 1. IEVT is indexed under option 2 only, since no storage is reserved for it
  // otherwise.
  int k = pkg.option == 2 ? ievt[c] : 1;
  return c + (k - 1) * nrc;
}

void readOrReuse(Sim& sim, int flag, bool& everRead, std::string_view name,
                 std::string_view reuseLine, std::span<float> values, std::string_view title,
                 bool perArea) {
  // A negative flag keeps the values of the previous period, which exist only once the array has
  // been read; everRead refers to a field of the package, so it lasts from period to period.
  if (flag < 0) {
    if (!everRead) rejectFirstReuse(sim, "EVT", name);
    writeLayout(sim.list(), reuseLine);
    return;
  }
  readColumnArray(sim, "EVT", values, title, sim.unitOf(kEVT), perArea);
  everRead = true;
}

}  // namespace

void evtAllocate(Sim& sim, Evapotranspiration& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kEVT);
  writeLayout(out,
              "(1X/1X,'EVT5 -- EVAPOTRANSPIRATION PACKAGE, VERSION 5,',' 9/1/93',"
              "' INPUT READ FROM UNIT',I3)",
              unit);
  readArealOptions(sim, "EVT", unit, pkg.option, pkg.cbcUnit);
  if (pkg.option == 1) {
    writeLayout(out, "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')");
  } else if (pkg.option == 2) {
    writeLayout(out, "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',"
                     "' NODE IN EACH VERTICAL COLUMN')");
  } else {
    // Stopping here leaves 1 and 2 as the only options the later steps can meet.
    throw Stop(formatMessage("(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')"), kListing);
  }
  if (pkg.cbcUnit > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", pkg.cbcUnit);
  }
  const std::int64_t first = sim.pool.next;
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  pkg.EVTR = sim.pool.reserve<float>(nrc);
  pkg.EXDP = sim.pool.reserve<float>(nrc);
  pkg.SURF = sim.pool.reserve<float>(nrc);
  if (pkg.option == 2) pkg.IEVT = sim.pool.reserve<std::int32_t>(nrc);
  writePoolUse(sim, first,
               {.used = "(1X,I10,' ELEMENTS OF X ARRAY ARE USED BY EVT')",
                .excess = "(1X,'   ***X ARRAY MUST BE MADE LARGER***')"});
}

void evtReadPrepare(Sim& sim, Evapotranspiration& pkg) {
  const int unit = sim.unitOf(kEVT);
  std::array<int, 4> flags{};
  // The fourth flag, for IEVT, is in the record only under option 2; otherwise its entry stays 0.
  readArealFlags(sim, "EVT", unit, flags, pkg.option == 2 ? 4 : 3);
  // The arrays follow one another in the input in the order SURF, EVTR, EXDP, IEVT, so these calls
  // cannot be rearranged.
  readOrReuse(sim, flags[0], pkg.surfaceRead, "SURF",
              "(1X/1X,'REUSING SURF FROM LAST STRESS PERIOD')", sim.view(pkg.SURF),
              "              ET SURFACE", false);
  readOrReuse(sim, flags[1], pkg.rateRead, "EVTR",
              "(1X/1X,'REUSING EVTR FROM LAST STRESS PERIOD')", sim.view(pkg.EVTR),
              " EVAPOTRANSPIRATION RATE", true);
  readOrReuse(sim, flags[2], pkg.depthRead, "EXDP",
              "(1X/1X,'REUSING EXDP FROM LAST STRESS PERIOD')", sim.view(pkg.EXDP),
              "        EXTINCTION DEPTH", false);
  if (pkg.option != 2) return;
  if (flags[3] < 0) {
    if (!pkg.layersRead) rejectFirstReuse(sim, "EVT", "IEVT");
    writeLayout(sim.list(), "(1X/1X,'REUSING IEVT FROM LAST STRESS PERIOD')");
  } else {
    readLayerIndex(sim, "EVT", sim.view(pkg.IEVT), "          ET LAYER INDEX", unit);
    pkg.layersRead = true;
  }
}

// Calls visit(cell, rate, surface, depth, head) for every column whose ET cell is active.
namespace {

// Two columns never share a cell, because etCell changes only the layer. Cells with IBOUND zero or
// negative, inactive or constant head, are skipped.
template <class Visit>
void forEachEtCell(const Sim& sim, const Evapotranspiration& pkg, Visit&& visit) {
  std::span<const float> surface = sim.view(pkg.SURF);
  std::span<const float> maxRate = sim.view(pkg.EVTR);
  std::span<const float> depth = sim.view(pkg.EXDP);
  std::span<const std::int32_t> ievt = sim.view(pkg.IEVT);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  const std::size_t nrc = surface.size();
  for (std::size_t c = 0; c < nrc; ++c) {
    std::size_t cell = etCell(sim, pkg, ievt, c);
    if (ibound[cell] > 0) visit(cell, maxRate[c], surface[c], depth[c], head[cell]);
  }
}

}  // namespace

// Full rate at or above the surface, falling linearly to nothing at the extinction depth;
// the head-dependent part of the linear law goes into hcof.
void evtFormulate(Sim& sim, Evapotranspiration& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  forEachEtCell(sim, pkg, [&](std::size_t cell, float rate, float s, float d, double h) {
    if (h >= s) {
      // The full rate does not depend on the head, so it goes to rhs alone.
      rhs[cell] += rate;
    } else if (s - h < d) {
      // With rate 6, surface 100, depth 3 and head 98, rhs changes by 6 - 200 = -194 and hcof by
      // -2; hcof * h - rhs is then -196 + 194 = -2, one third of the full rate. A depth of 0 never
      // reaches this division, since s - h is positive here and must be less than d.
      rhs[cell] += rate - rate * s / d;
      hcof[cell] -= (1.0f / d) * rate;
    }
  });
}

void evtBudget(Sim& sim, Evapotranspiration& pkg) {
  // ICBCFL counts only when the package has a budget unit to save to.
  const int mode = pkg.cbcUnit > 0 ? sim.ICBCFL : 0;
  double rateOut = 0;
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  // BUFF is a shared array, and columns that are skipped below must show no flow, so it is cleared
  // first.
  std::fill(buff.begin(), buff.end(), 0.0f);
  forEachEtCell(sim, pkg, [&](std::size_t cell, float rate, float s, float d, double h) {
    float q;
    if (h >= s) {
      q = -rate;
    } else if (s - h < d) {
      // The same law as in evtFormulate, written as a flow: rate 6, surface 100, depth 3 and head
      // 98 give -196 + 194 = -2.
      q = static_cast<float>(-((1.0f / d) * rate) * h + (rate * s / d - rate));
    } else {
      return;  // beyond the extinction depth
    }
    // q is negative for water leaving the cell, while the budget total counts outflow as positive.
    rateOut -= q;
    buff[cell] = q;
  });
  saveArealBudget(sim, mode, kLabel, pkg.cbcUnit, sim.view(pkg.IEVT), pkg.option);
  addBudgetEntry(sim.budget, 0.0, rateOut, sim.DELT, kLabel);
}

}  // namespace aq
