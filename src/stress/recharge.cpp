/*
 * Applies a recharge rate per vertical column of the grid to one cell of that column, chosen by
 * the option. Allocation checks the option and reserves the arrays, and each period reads them or
 * keeps the old ones. Formulation and budget both ask columnCell for the receiving cell, so they
 * agree on where the water goes as long as IBOUND is unchanged between them. The budget also uses
 * the shared BUFF, which it clears first.
 */
#include "stress/recharge.h"

#include <algorithm>

#include "io/layout.h"
#include "io/stop.h"
#include "stress/areal.h"
#include "core/pool_use.h"

namespace aq {

namespace {

// Padded on the left to 16 characters, the width of a budget label.
constexpr const char* kLabel = "        RECHARGE";

}  // namespace

void rechargeAllocate(Sim& sim, Recharge& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kRCH);
  writeLayout(out, "(1X/1X,'RCH5 -- RECHARGE PACKAGE, VERSION 5, 6/1/95',' INPUT READ FROM UNIT',I3)",
              unit);
  readArealOptions(sim, "RCH", unit, pkg.option, pkg.cbcUnit);
  switch (pkg.option) {
    case 1:
      writeLayout(out, "(1X,'OPTION 1 -- RECHARGE TO TOP LAYER')");
      break;
    case 2:
      writeLayout(out, "(1X,'OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH',' VERTICAL COLUMN')");
      break;
    case 3:
      writeLayout(out, "(1X,'OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH',' VERTICAL COLUMN')");
      break;
    // Stops before anything is reserved, so the later stages see option 1, 2 or 3.
    default:
      throw Stop(formatMessage("(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')"), kListing);
  }
  if (pkg.cbcUnit > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", pkg.cbcUnit);
  }
  const std::int64_t first = sim.pool.next;
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  pkg.RECH = sim.pool.reserve<float>(nrc);
  // Option 2 reads layer numbers into this array and option 3 records them during the budget.
  // Option 1 has no use for it and reserves nothing.
  if (pkg.option != 1) pkg.IRCH = sim.pool.reserve<std::int32_t>(nrc);
  writePoolUse(sim, first,
               {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY RCH')",
                .excess = "(1X,'   ***X ARRAY MUST BE MADE LARGER***')"});
}

void rechargeReadPrepare(Sim& sim, Recharge& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kRCH);
  std::array<int, 4> flags{};
  // The second flag is asked for with option 2 alone, since that is where the layer index is
  // input.
  readArealFlags(sim, "RCH", unit, flags, pkg.option == 2 ? 2 : 1);
  if (flags[0] < 0) {
    // Reuse needs an array from an earlier period; without this test the first period would run on
    // values that were never read.
    if (!pkg.rechargeRead) rejectFirstReuse(sim, "RCH", "RECH");
    writeLayout(out, "(1X/1X,'REUSING RECH FROM LAST STRESS PERIOD')");
  } else {
    readColumnArray(sim, "RCH", sim.view(pkg.RECH), "                RECHARGE", unit,
                    true);
    pkg.rechargeRead = true;
  }
  if (pkg.option != 2) return;
  if (flags[1] < 0) {
    if (!pkg.layersRead) rejectFirstReuse(sim, "RCH", "IRCH");
    writeLayout(out, "(1X/1X,'REUSING IRCH FROM LAST STRESS PERIOD')");
  } else {
    readLayerIndex(sim, "RCH", sim.view(pkg.IRCH), "    RECHARGE LAYER INDEX", unit);
    pkg.layersRead = true;
  }
}

void rechargeFormulate(Sim& sim, Recharge& pkg) {
  std::span<const float> recharge = sim.view(pkg.RECH);
  std::span<const std::int32_t> irch = sim.view(pkg.IRCH);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  const std::size_t nrc = recharge.size();
  for (std::size_t c = 0; c < nrc; ++c) {
    int layer = 0;
    std::size_t cell = columnCell(sim, pkg.option, ibound, irch, c, layer);
    // Recharge does not depend on head, so it goes wholly to the right-hand side with its sign
    // turned: a rate of 5 lowers RHS by 5. Columns without a receiving cell are passed over.
    if (cell != kNoColumnCell) rhs[cell] -= recharge[c];
  }
}

void rechargeBudget(Sim& sim, Recharge& pkg) {
  // The step's ICBCFL counts only when a budget unit is set; a zero or negative unit gives mode 0.
  const int mode = pkg.cbcUnit > 0 ? sim.ICBCFL : 0;
  double rateIn = 0, rateOut = 0;
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  std::fill(buff.begin(), buff.end(), 0.0f);
  std::span<const float> recharge = sim.view(pkg.RECH);
  std::span<std::int32_t> irch = sim.view(pkg.IRCH);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t nrc = recharge.size();
  for (std::size_t c = 0; c < nrc; ++c) {
    int layer = 1;
    std::size_t cell = columnCell(sim, pkg.option, ibound, irch, c, layer);
    // Option 3 records the layer that took the recharge, for the compact budget save.
    if (pkg.option == 3) irch[c] = layer;
    if (cell == kNoColumnCell) continue;
    float q = recharge[c];
    // Plain assignment is enough, as a column feeds at most one cell and BUFF was cleared above.
    buff[cell] = q;
    if (q > 0) {
      rateIn += q;
    } else if (q < 0) {
      rateOut -= q;
    }
  }
  saveArealBudget(sim, mode, kLabel, pkg.cbcUnit, irch, pkg.option);
  addBudgetEntry(sim.budget, rateIn, rateOut, sim.DELT, kLabel);
}

}  // namespace aq
