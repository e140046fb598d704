/*
 * Models boundaries whose flow is proportional to the difference between an outside head and the
 * cell's head. The shared point-list code stores, reads and budgets the records, while this code
 * supplies the table of texts and the flow rules. Allocation comes first, then the period's
 * reading, because formulation and budget walk the records that reading leaves.
 */
#include "stress/ghb.h"

namespace aq {

namespace {

// Positive is flow into the aquifer. The subtraction is done in double, then rounded: conductance
// 2, boundary head 10 and head 7 give 20 - 14 = 6.
float boundaryFlow(const float* record, double head) {
  float boundaryHead = record[3], conductance = record[4];
  return static_cast<float>(conductance * boundaryHead - conductance * head);
}

float boundaryLinkRate(const float* record, float head) { return (record[3] - head) * record[4]; }

}  // namespace

const PointListKind kGeneralHeads{
    .code = "GHB",
    .valueCount = 5,
    .fixedRecord = "(3I10,2F10.0)",
    .auxColumn = 51,
    .banner = "(1X/1X,'GHB5 -- GHB PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM UNIT',I3)",
    .maximum = "(1X,'MAXIMUM OF',I5,' HEAD-DEPENDENT BOUNDARY NODES')",
    .auxName = "(1X,'AUXILIARY BOUNDARY PARAMETER: ',A)",
    .poolUse = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY GHB')",
    .reuse = "(1X/1X,'REUSING HEAD-DEPENDENT BOUNDS FROM LAST STRESS',' PERIOD')",
    .tooMany = "(1X/1X,'NBOUND(',I4,') IS GREATER THAN MXBND(',I4,')')",
    .count = "(1X//,1X,I5,' HEAD-DEPENDENT BOUNDARY NODES')",
    .heading = "(1X/1X,'LAYER   ROW   COL   ELEVATION   CONDUCTANCE   ','BOUND NO.',:,5(2X,A))",
    .rule = "(1X,55('-'),5A)",
    .entry = "(1X,I4,I7,I6,G13.4,G14.4,I8,:,5(2X,G16.5))",
    .budgetEntry = "(1X,'BOUNDARY',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
    .budgetLabel = " HEAD DEP BOUNDS",
    .outflowOnly = false,
    .linkRate = boundaryLinkRate,
};

void ghbAllocate(Sim& sim, Ghb& pkg) {
  pointListAllocate(sim, pkg.list, kGeneralHeads, sim.unitOf(kGHB));
}

void ghbReadPrepare(Sim& sim, Ghb& pkg) {
  pointListReadPeriod(sim, pkg.list, kGeneralHeads, sim.unitOf(kGHB));
}

void ghbFormulate(Sim& sim, Ghb& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  forEachActiveEntry(sim, pkg.list, [&](const float* record, std::size_t cell) {
    float boundaryHead = record[3], conductance = record[4];
    // The head-dependent part of the flow goes to HCOF and the known part to RHS, both by
    // subtraction, so several entries in one cell add up.
    hcof[cell] -= conductance;
    rhs[cell] -= conductance * boundaryHead;
  });
}

void ghbBudget(Sim& sim, Ghb& pkg) { pointListBudget(sim, pkg.list, kGeneralHeads, boundaryFlow); }

}  // namespace aq
