/*
 * Supplies the well-specific parts of a listed-point package: a table of formats and settings, and
 * functions giving an entry's rate. Allocation, period reading and budgeting pass that table to
 * the shared point-list routines; only the right-hand-side update is done here.
 */
#include "stress/well.h"

namespace aq {

namespace {

float wellFlow(const float* record, double) { return record[3]; }

float wellLinkRate(const float* record, float) { return record[3]; }

}  // namespace

// The fixed format fills columns 1 to 40 (3 x 10 + 10) with the four values of a record, so 41 is
// the first column after them.
const PointListKind kWells{
    .code = "WEL",
    .valueCount = 4,
    .fixedRecord = "(3I10,F10.0)",
    .auxColumn = 41,
    .banner = "(1X/1X,'WEL5 -- WELL PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM UNIT',I3)",
    .maximum = "(1X,'MAXIMUM OF',I5,' WELLS')",
    .auxName = "(1X,'AUXILIARY WELL PARAMETER: ',A)",
    .poolUse = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY WEL')",
    .reuse = "(1X/1X,'REUSING WELLS FROM LAST STRESS PERIOD')",
    .tooMany = "(1X/1X,'NWELLS(',I4,') IS GREATER THAN MXWELL(',I4,')')",
    .count = "(1X//,1X,I5,' WELLS')",
    .heading = "(1X/1X,'LAYER   ROW   COL   STRESS RATE   WELL NO.',:,5(2X,A))",
    .rule = "(1X,42('-'),5A)",
    .entry = "(1X,I4,I7,I6,G15.5,I7,:,5(2X,G16.5))",
    .budgetEntry = "(1X,'WELL',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
    .budgetLabel = "           WELLS",
    .outflowOnly = false,
    .linkRate = wellLinkRate,
};

void wellAllocate(Sim& sim, Well& pkg) {
  pointListAllocate(sim, pkg.list, kWells, sim.unitOf(kWEL));
}

void wellReadPrepare(Sim& sim, Well& pkg) {
  pointListReadPeriod(sim, pkg.list, kWells, sim.unitOf(kWEL));
}

void wellFormulate(Sim& sim, Well& pkg) {
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  // The rate does not depend on head, so hcof stays untouched: a rate of -500 raises the
  // right-hand side by 500.
  forEachActiveEntry(sim, pkg.list,
                     [&](const float* record, std::size_t cell) { rhs[cell] -= record[3]; });
}

void wellBudget(Sim& sim, Well& pkg) { pointListBudget(sim, pkg.list, kWells, wellFlow); }

}  // namespace aq
