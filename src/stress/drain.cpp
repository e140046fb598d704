/*
 * Removes water from listed cells whose head stands above a drain elevation. The shared point-list
 * code does the allocation, period reading and budget, steered by the kDrains table and the two
 * flow functions here. The formulate step adds the same linear law to hcof and rhs, so it and the
 * budget must stay in agreement.
 */
#include "stress/drain.h"

namespace aq {

namespace {

// The drain takes water only while the head stands above its elevation.
float drainFlow(const float* record, double head) {
  float elevation = record[3], conductance = record[4];
  if (head <= elevation) return 0.0f;
  // Outflow is negative: elevation 10, conductance 2 and head 13 give 20 - 26 = -6.
  return static_cast<float>(conductance * elevation - conductance * head);
}

float drainLinkRate(const float* record, float head) {
  float elevation = record[3], conductance = record[4];
  return head > elevation ? (elevation - head) * conductance : 0.0f;
}

}  // namespace

const PointListKind kDrains{
    .code = "DRN",
    .valueCount = 5,
    .fixedRecord = "(3I10,2F10.0)",
    .auxColumn = 51,
    .banner = "(1X/1X,'DRN5 -- DRAIN PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM UNIT',I3)",
    .maximum = "(1X,'MAXIMUM OF',I5,' DRAINS')",
    .auxName = "(1X,'AUXILIARY DRAIN PARAMETER: ',A)",
    .poolUse = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY DRN')",
    .reuse = "(1X/1X,'REUSING DRAINS FROM LAST STRESS PERIOD')",
    .tooMany = "(1X/1X,'NDRAIN(',I4,') IS GREATER THAN MXDRN(',I4,')')",
    .count = "(1X//,1X,I5,' DRAINS')",
    .heading = "(1X/1X,'LAYER   ROW   COL   ELEVATION   CONDUCTANCE   ','DRAIN NO.',:,5(2X,A))",
    .rule = "(1X,55('-'),5A)",
    .entry = "(1X,I4,I7,I6,G13.4,G14.4,I8,:,5(2X,G16.5))",
    .budgetEntry = "(1X,'DRAIN',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
    .budgetLabel = "          DRAINS",
    .outflowOnly = true,
    .linkRate = drainLinkRate,
};

void drainAllocate(Sim& sim, Drain& pkg) {
  pointListAllocate(sim, pkg.list, kDrains, sim.unitOf(kDRN));
}

void drainReadPrepare(Sim& sim, Drain& pkg) {
  pointListReadPeriod(sim, pkg.list, kDrains, sim.unitOf(kDRN));
}

void drainFormulate(Sim& sim, Drain& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  forEachActiveEntry(sim, pkg.list, [&](const float* record, std::size_t cell) {
    float elevation = record[3], conductance = record[4];
    // A head at or below the elevation adds nothing, the same cut-off as in drainFlow.
    if (head[cell] > elevation) {
      // The flow is split into a head coefficient and a constant. With elevation 10, conductance 2
      // and head 13, hcof falls by 2 and rhs by 20, so hcof * head - rhs is -26 + 20 = -6, the
      // flow drainFlow reports.
      hcof[cell] -= conductance;
      rhs[cell] -= conductance * elevation;
    }
  });
}

void drainBudget(Sim& sim, Drain& pkg) { pointListBudget(sim, pkg.list, kDrains, drainFlow); }

}  // namespace aq
