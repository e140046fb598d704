// Stream routing, formulation and budget. One routing pass walks the reaches in list order:
// each reach receives the outflow of the reach above it (or its segment's inflow), loses its
// leakage to the aquifer and passes the rest on. The same pass serves the outer iterations and,
// with the converged heads, the budget.
#include <algorithm>
#include <cmath>

#include "io/layout.h"
#include "stress/list_budget.h"
#include "stress/stream.h"

namespace aq {

namespace {

constexpr const char* kLeakageLabel = "  STREAM LEAKAGE";
constexpr const char* kOutflowLabel = "STREAM FLOW OUT ";

struct StreamViews {
  std::span<float> values;
  std::span<const std::int32_t> index;
  std::span<const std::int32_t> tributaries;
  std::span<float> segmentOutflow;
  std::span<const std::int32_t> diversionSource;
  std::span<std::int32_t> diversionShort;
};

StreamViews views(const Sim& sim, const Stream& pkg) {
  return {sim.view(pkg.reachValues),     sim.view(pkg.reachIndex),
          sim.view(pkg.tributaryTable),  sim.view(pkg.segmentOutflow),
          sim.view(pkg.diversionSource), sim.view(pkg.diversionShort)};
}

std::size_t reachCell(const Sim& sim, const std::int32_t* r) {
  return sim.cellIndex(r[kReachColumn], r[kReachRow], r[kReachLayer]);
}

// The routing of one reach in one pass.
struct ReachFlow {
  float inflow = 0, leakage = 0, outflow = 0;
  float stage = 0;               // the stage the leakage was computed from
  bool constantLeakage = false;  // the leakage does not depend on the head
};

// Segment p has ended with `endFlow`: the diversions it feeds take their flow from it in turn.
// A diversion that asks more than what is left receives nothing and the source keeps that
// flow, so that routing conserves water at the junction.
void closeSegment(const Stream& pkg, const StreamViews& v, int p, float endFlow) {
  float& left = v.segmentOutflow[p - 1];
  left = endFlow;
  for (int k = 1; k <= pkg.segmentCount; ++k) {
    if (v.diversionSource[k - 1] != p) continue;
    const int first = pkg.diversionFirstReach[k - 1];
    const float asked = reachRecord(v.values, first)[kSpecifiedFlow];
    const float remaining = left - asked;
    if (remaining >= 0) {
      left = remaining;
    } else {
      v.diversionShort[k - 1] = 1;
    }
  }
}

// Inflow of the first reach of segment s: its specified flow, nothing for a diversion that
// could not be served, or the outflows of its tributaries.
float segmentInflow(const Stream& pkg, const StreamViews& v, int s, float specified) {
  float inflow = specified;
  if (v.diversionSource[s - 1] > 0 && v.diversionShort[s - 1] != 0) inflow = 0;
  if (inflow < 0) {
    inflow = 0;
    const std::int32_t* t =
        v.tributaries.data() + static_cast<std::size_t>(s - 1) * pkg.tributaryMax;
    for (int n = 0; n < pkg.tributaryMax; ++n) {
      if (t[n] > 0) inflow += v.segmentOutflow[t[n] - 1];
    }
  }
  return inflow;
}

// Manning's equation solved for the depth of flow in a wide rectangular channel.
float manningStage(const Stream& pkg, const float* reach, float inflow) {
  const float a = (reach[kFlowOut] + inflow) * 0.5f * reach[kRoughness];
  const float b = std::sqrt(reach[kSlope]) * (pkg.stageConstant * reach[kWidth]);
  float depth = a > 0 ? std::pow((1.0f / b) * a, 0.6f) : 0.0f;
  if (!(depth > 0)) depth = 0;
  return depth + reach[kBedTop];
}

// Leakage like a river reach, but never more than the reach carries; a reach with no inflow
// stands at its bed.
ReachFlow leak(const float* reach, float inflow, bool active, double head) {
  ReachFlow f;
  f.inflow = inflow;
  f.stage = reach[kStage];
  if (!active) {
    f.outflow = inflow;
    return f;
  }
  if (inflow <= 0) f.stage = reach[kBedTop];
  const float conductance = reach[kBedConductance], bottom = reach[kBedBottom];
  f.leakage = static_cast<float>((f.stage - head) * conductance);
  if (head <= bottom) {
    f.leakage = (f.stage - bottom) * conductance;
    f.constantLeakage = true;
  }
  if (inflow < f.leakage) {
    f.leakage = inflow;
    f.constantLeakage = true;
    f.outflow = 0;
  } else {
    f.outflow = inflow - f.leakage;
  }
  return f;
}

// One routing pass over the current reaches; visit(cell, reach, flow) sees every reach in an
// active cell after its routing values are stored.
template <class Visit>
void route(const Sim& sim, const Stream& pkg, Visit&& visit) {
  const StreamViews v = views(sim, pkg);
  std::fill(v.diversionShort.begin(), v.diversionShort.end(), 0);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  for (int reach = 1; reach <= pkg.reachCount; ++reach) {
    float* values = reachRecord(v.values, reach);
    const std::int32_t* r = reachNumbers(v.index, reach);
    const int s = r[kSegment];
    float* above = reach > 1 ? values - kReachValueCount : nullptr;
    float inflow = 0;
    if (r[kReachNumber] >= 2) {
      inflow = above[kFlowOut];
    } else {
      if (s != 1) closeSegment(pkg, v, reachNumbers(v.index, reach - 1)[kSegment], above[kFlowOut]);
      inflow = segmentInflow(pkg, v, s, values[kSpecifiedFlow]);
    }
    if (pkg.stageOption > 0) values[kStage] = manningStage(pkg, values, inflow);
    const std::size_t cell = reachCell(sim, r);
    const bool active = ibound[cell] > 0;
    const ReachFlow f = leak(values, inflow, active, head[cell]);
    if (s > 1 && r[kReachNumber] == 1) {
      above[kFlowOut] = v.segmentOutflow[reachNumbers(v.index, reach - 1)[kSegment] - 1];
    }
    values[kLeakage] = f.leakage;
    values[kFlowIn] = f.inflow;
    values[kFlowOut] = f.outflow;
    if (active) visit(cell, values, f);
  }
}

void printReachTable(Sim& sim, const Stream& pkg) {
  UnitFile& out = sim.list();
  std::span<const float> values = sim.view(pkg.reachValues);
  std::span<const std::int32_t> index = sim.view(pkg.reachIndex);
  const bool stages = pkg.stageOption > 0;
  if (stages) {
    writeLayout(out, "('0',12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,"
                     "'FLOW INTO',4X,'FLOW INTO',6X,'FLOW OUT OF',5X,'HEAD IN'/43X,'NUMBER',3X,"
                     "'NUMBER',4X,'STREAM REACH',4X,'AQUIFER',6X,'STREAM REACH',5X,'STREAM'//)");
  } else {
    writeLayout(out, "('0',12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,"
                     "'FLOW INTO',4X,'FLOW INTO',6X,'FLOW OUT OF'/43X,'NUMBER',3X,'NUMBER',4X,"
                     "'STREAM REACH',4X,'AQUIFER',6X,'STREAM REACH'//)");
  }
  for (int reach = 1; reach <= pkg.reachCount; ++reach) {
    const float* v = reachRecord(values, reach);
    std::span<const std::int32_t> r(reachNumbers(index, reach), kReachIndexCount);
    if (stages) {
      writeLayout(out, "(1X,5X,5I10,8X,G9.3,5X,G9.3,7X,G9.3,4X,F9.2)", r, v[kFlowIn],
                  v[kLeakage], v[kFlowOut], v[kStage]);
    } else {
      writeLayout(out, "(1X,5X,5I10,8X,G9.3,5X,G9.3,8X,G9.3)", r, v[kFlowIn], v[kLeakage],
                  v[kFlowOut]);
    }
  }
}

}  // namespace

int firstReachOfSegment(const Sim& sim, const Stream& pkg, int segment) {
  std::span<const std::int32_t> index = sim.view(pkg.reachIndex);
  for (int reach = 1; reach <= pkg.reachCount; ++reach) {
    if (reachNumbers(index, reach)[kSegment] == segment) return reach;
  }
  return 0;
}

void streamFormulate(Sim& sim, Stream& pkg) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  route(sim, pkg, [&](std::size_t cell, const float* reach, const ReachFlow& f) {
    // A reach with no inflow that would lose water to the aquifer takes no part.
    if (!(f.inflow > 0 || f.leakage < 0)) return;
    if (f.constantLeakage) {
      rhs[cell] -= f.leakage;
    } else {
      const float conductance = reach[kBedConductance];
      rhs[cell] -= f.stage * conductance;
      hcof[cell] -= conductance;
    }
  });
}

void streamBudget(Sim& sim, Stream& pkg) {
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  std::span<const float> values = sim.view(pkg.reachValues);
  std::span<const std::int32_t> index = sim.view(pkg.reachIndex);
  float rateIn = 0, rateOut = 0;
  if (pkg.reachCount != 0) {
    const bool save = sim.ICBCFL != 0 && pkg.leakageUnit > 0;
    if (save) std::fill(buff.begin(), buff.end(), 0.0f);
    // A reach in an inactive or constant-head cell leaks nothing: the sums, in list order, need
    // only the reaches the routing visits.
    route(sim, pkg, [&](std::size_t cell, const float*, const ReachFlow& f) {
      const float q = f.leakage;
      if (save) buff[cell] += q;
      if (q < 0) rateOut -= q;
      if (q > 0) rateIn += q;
    });
    if (save) saveBudgetGrid(sim, pkg.leakageUnit, kLeakageLabel);
  }
  addBudgetEntry(sim.budget, rateIn, rateOut, sim.DELT, kLeakageLabel);
  if (sim.ICBCFL != 0 && pkg.outflowUnit > 0) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
    for (int reach = 1; reach <= pkg.reachCount; ++reach) {
      const std::size_t cell = reachCell(sim, reachNumbers(index, reach));
      if (ibound[cell] > 0) {
        buff[cell] += reachRecord(values, reach)[kFlowOut];
      }
    }
    saveBudgetGrid(sim, pkg.outflowUnit, kOutflowLabel);
  }
  if (pkg.leakageUnit < 0 && sim.ICBCFL > 0 && pkg.printSuppress <= 0) printReachTable(sim, pkg);
}

}  // namespace aq
