/*
 * Computes the leakage between river reaches and aquifer cells. Shared point-list code allocates,
 * reads and budgets the reaches, guided by one table of record layout, texts and rate function,
 * while the matrix terms are added here. The same leakage law stands in the matrix terms, the
 * budget flow and the link rate, so a change to one has to be made in all three.
 */
#include "stress/river.h"

namespace aq {

namespace {

// Below the river bottom the leakage no longer depends on the head.
float riverFlow(const float* record, double head) {
  // The result is positive into the aquifer. Stage 12, conductance 3 and bottom 8 give 6 at head
  // 10, and 12 at any head of 8 or lower.
  float stage = record[3], conductance = record[4], bottom = record[5];
  if (head <= bottom) return (stage - bottom) * conductance;
  return static_cast<float>(conductance * stage - conductance * head);
}

float riverLinkRate(const float* record, float head) {
  float stage = record[3], conductance = record[4], bottom = record[5];
  return head > bottom ? (stage - head) * conductance : (stage - bottom) * conductance;
}

}  // namespace

// The three integers and three reals of fixedRecord fill 60 characters, so auxiliary values start
// at column 61.
const PointListKind kRivers{
    .code = "RIV",
    .valueCount = 6,
    .fixedRecord = "(3I10,3F10.0)",
    .auxColumn = 61,
    .banner = "(1X/1X,'RIV5 -- RIVER PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM UNIT',I3)",
    .maximum = "(1X,'MAXIMUM OF',I5,' RIVER REACHES')",
    .auxName = "(1X,'AUXILIARY RIVER PARAMETER: ',A)",
    .poolUse = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY RIV')",
    .reuse = "(1X/1X,'REUSING RIVER REACHES FROM LAST STRESS PERIOD')",
    .tooMany = "(1X/1X,'NRIVER(',I4,') IS GREATER THAN MXRIVR(',I4,')')",
    .count = "(1X//,1X,I5,' RIVER REACHES')",
    .heading = "(1X/1X,'LAYER   ROW   COL     STAGE   CONDUCTANCE   ','BOT. ELEV.  REACH NO.',:,"
               "5(2X,A))",
    .rule = "(1X,65('-'),5A)",
    .entry = "(1X,I4,I7,I6,G13.4,G12.4,G12.4,I8,:,5(2X,G16.5))",
    .budgetEntry = "(1X,'REACH',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
    .budgetLabel = "   RIVER LEAKAGE",
    .outflowOnly = false,
    .linkRate = riverLinkRate,
};

void riverAllocate(Sim& sim, River& pkg) {
  pointListAllocate(sim, pkg.list, kRivers, sim.unitOf(kRIV));
}

void riverReadPrepare(Sim& sim, River& pkg) {
  pointListReadPeriod(sim, pkg.list, kRivers, sim.unitOf(kRIV));
}

void riverFormulate(Sim& sim, River& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  forEachActiveEntry(sim, pkg.list, [&](const float* record, std::size_t cell) {
    float stage = record[3], conductance = record[4], bottom = record[5];
    // The branch has to match riverFlow, which also counts a head equal to the bottom as below it.
    if (head[cell] > bottom) {
      hcof[cell] -= conductance;
      rhs[cell] -= conductance * stage;
    } else {
      rhs[cell] -= conductance * (stage - bottom);
    }
  });
}

void riverBudget(Sim& sim, River& pkg) { pointListBudget(sim, pkg.list, kRivers, riverFlow); }

}  // namespace aq
