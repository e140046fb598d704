#pragma once
// Streams: a network of reaches, each in one cell, grouped into numbered segments and routed
// downstream in list order. A reach leaks like a river reach but never more than the flow it
// carries; segments take a specified inflow, the outflows of their tributaries, or a flow
// diverted from another segment. Routing runs at every outer iteration and once more with the
// converged heads for the budget.
#include <cstdint>
#include <span>
#include <vector>

#include "core/sim.h"

namespace aq {

// The values of one reach, in the order they are stored.
enum ReachValue : int {
  kSpecifiedFlow,  // first reach of a segment: inflow (< 0: the tributaries' outflows)
  kStage,
  kBedConductance,
  kBedBottom,
  kBedTop,
  kWidth,
  kSlope,
  kRoughness,
  kFlowOut,
  kFlowIn,
  kLeakage,  // positive into the aquifer
  kReachValueCount
};

// The whole numbers of one reach: its cell and its place in the network.
enum ReachIndex : int { kReachLayer, kReachRow, kReachColumn, kSegment, kReachNumber, kReachIndexCount };

struct Stream {
  int maxReaches = 0;  // MXSTRM
  int segmentCount = 0;
  int tributaryMax = 0;
  int diversionFlag = 0;
  int stageOption = 0;
  float stageConstant = 0;
  int leakageUnit = 0;  // > 0 whole-grid leakage records; < 0 the reach table is printed
  int outflowUnit = 0;  // > 0 whole-grid reach-outflow records
  int reachCount = 0;   // NSTREM
  int printSuppress = 0;
  PoolArray<float> reachValues;             // kReachValueCount per reach
  PoolArray<std::int32_t> reachIndex;       // kReachIndexCount per reach
  PoolArray<std::int32_t> tributaryTable;   // tributaryMax per segment, 0 = none
  PoolArray<float> segmentOutflow;          // per segment
  PoolArray<std::int32_t> diversionSource;  // per segment, 0 = not a diversion
  PoolArray<std::int32_t> diversionShort;   // per diversion segment: asked more than was left
  // Outside the pool, sized once at allocate: per segment, the first reach of a diversion
  // segment as the period's list placed it (0 = not a diversion), so that routing finds the
  // flow a diversion asks without searching the reaches.
  std::vector<std::int32_t> diversionFirstReach;
};

void streamAllocate(Sim& sim, Stream& pkg);
void streamReadPrepare(Sim& sim, Stream& pkg);
void streamFormulate(Sim& sim, Stream& pkg);
void streamBudget(Sim& sim, Stream& pkg);

// The values and whole numbers of reach L (1-based).
inline float* reachRecord(std::span<float> values, int reach) {
  return values.data() + static_cast<std::size_t>(reach - 1) * kReachValueCount;
}
inline const float* reachRecord(std::span<const float> values, int reach) {
  return values.data() + static_cast<std::size_t>(reach - 1) * kReachValueCount;
}
inline const std::int32_t* reachNumbers(std::span<const std::int32_t> index, int reach) {
  return index.data() + static_cast<std::size_t>(reach - 1) * kReachIndexCount;
}

// The first reach of a segment in the current list; 0 when the segment has none.
int firstReachOfSegment(const Sim& sim, const Stream& pkg, int segment);

}  // namespace aq
