// Streams: hand-computed routing (losing reaches running dry, diversions, tributaries, gaining
// and dry reaches, constant leakage), the Manning stage, the budget with its records and reach
// table, and the rejection of input that does not describe a network.
#include "stress/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "stress/stream_input.h"
#include "stress/stress_fixture.h"

namespace aq {
namespace {

using testing::StreamInput;
using testing::StreamReach;
using testing::StressModel;

constexpr int kStreamUnit = 40;

// A one-row, one-layer model of `heads.size()` cells with a stream read for stress period 1.
struct StreamModel {
  StressModel m;
  Stream str;

  StreamModel(const std::string& name, const StreamInput& input, const std::vector<double>& heads,
              const std::vector<int>& ibound = {})
      : m(1, 1, static_cast<int>(heads.size()), "stream_" + name) {
    m.input(kSTR, kStreamUnit, input.text());
    streamAllocate(m.sim, str);
    m.createPool();
    for (std::size_t c = 0; c < heads.size(); ++c) {
      m.head(1, 1, static_cast<int>(c) + 1) = heads[c];
      if (!ibound.empty()) m.ibound(1, 1, static_cast<int>(c) + 1) = ibound[c];
    }
    streamReadPrepare(m.sim, str);
  }

  const float* reach(int r) { return reachRecord(std::span<const float>(m.sim.view(str.reachValues)), r); }
};

struct Routed {
  float inflow, leakage, outflow;
};

struct RoutingCase {
  const char* name;
  StreamInput input;
  std::vector<double> heads;
  std::vector<int> ibound;
  std::vector<Routed> reaches;     // after one formulation pass
  std::vector<float> hcof, rhs;    // per cell
};

StreamReach at(int col, int segment, int reach, double flow, double stage, double conductance,
               double bottom, double top) {
  return {1, 1, col, segment, reach, flow, stage, conductance, bottom, top};
}

TEST(StreamRouting, HandComputedNetworks) {
  const RoutingCase cases[] = {
      // Potential leakage 9.5 a reach: the third reach loses all it has, the fourth is dry
      // and, holding its stage at its bed top above the head, would lose water it lacks.
      {"LosingSegmentRunsDry",
       {.reaches = {at(1, 1, 1, 20, 10, 1, 0, 1), at(2, 1, 2, 0, 10, 1, 0, 1),
                    at(3, 1, 3, 0, 10, 1, 0, 1), at(4, 1, 4, 0, 10, 1, 0, 1)}},
       {0.5, 0.5, 0.5, 0.5},
       {},
       {{20, 9.5f, 10.5f}, {10.5f, 9.5f, 1}, {1, 1, 0}, {0, 0, 0}},
       {-1, -1, 0, 0},
       {-10, -10, -1, 0}},
      // Source 10: the first diversion takes 4, the second asks 8 of the 6 left and gets
      // nothing, so the segment fed by the source's outflow receives those 6.
      {"DiversionAskingTooMuchLeavesTheFlowInItsSource",
       {.segments = 4, .tributaryMax = 1, .diversions = 1,
        .reaches = {at(1, 1, 1, 10, 5, 0, 0, 1), at(2, 2, 1, 4, 5, 0, 0, 1),
                    at(3, 3, 1, 8, 5, 0, 0, 1), at(4, 4, 1, -1, 5, 0, 0, 1)},
        .tributaries = {{0}, {0}, {0}, {1}},
        .sources = {0, 1, 1, 0}},
       {0, 0, 0, 0},
       {},
       {{10, 0, 6}, {4, 0, 4}, {0, 0, 0}, {6, 0, 6}},
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"TwoTributariesJoin",
       {.segments = 3, .tributaryMax = 2,
        .reaches = {at(1, 1, 1, 3, 5, 0, 0, 1), at(2, 2, 1, 5, 5, 0, 0, 1),
                    at(3, 3, 1, -1, 5, 0, 0, 1)},
        .tributaries = {{0, 0}, {0, 0}, {1, 2}}},
       {0, 0, 0},
       {},
       {{3, 0, 3}, {5, 0, 5}, {8, 0, 8}},
       {0, 0, 0},
       {0, 0, 0}},
      // A dry reach under a head of 3 stands at its bed top 2 and gains (2 - 3) x 2.
      {"DryReachGainsFromTheAquifer",
       {.reaches = {at(1, 1, 1, 0, 9, 2, 1, 2), at(2, 1, 2, 0, 9, 0, 1, 2)}},
       {3, 0},
       {},
       {{0, -2, 2}, {2, 0, 2}},
       {-2, 0},
       {-4, 0}},
      // Below the bed bottom the leakage is (stage - bottom) x C whatever the head.
      {"HeadBelowTheBedLeaksAtAConstantRate",
       {.reaches = {at(1, 1, 1, 10, 4, 1, 0, 1)}},
       {-1},
       {},
       {{10, 4, 6}},
       {0},
       {-4}},
      {"InactiveAndConstantHeadCellsPassTheirInflowOn",
       {.reaches = {at(1, 1, 1, 7, 9, 1, 0, 1), at(2, 1, 2, 0, 9, 1, 0, 1)}},
       {0, 0},
       {0, -1},
       {{7, 0, 7}, {7, 0, 7}},
       {0, 0},
       {0, 0}},
      {"NegativeFlowWithoutTributariesIsNoInflow",
       {.segments = 2,
        .reaches = {at(1, 1, 1, 2, 9, 0, 0, 1), at(2, 2, 1, -1, 9, 1, 0, 1)}},
       {0, 0},
       {},
       {{2, 0, 2}, {0, 0, 0}},
       {0, 0},
       {0, 0}},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.name);
    StreamModel sm(c.name, c.input, c.heads, c.ibound);
    streamFormulate(sm.m.sim, sm.str);
    for (std::size_t r = 0; r < c.reaches.size(); ++r) {
      const float* v = sm.reach(static_cast<int>(r) + 1);
      EXPECT_EQ(v[kFlowIn], c.reaches[r].inflow) << "reach " << r + 1;
      EXPECT_EQ(v[kLeakage], c.reaches[r].leakage) << "reach " << r + 1;
      EXPECT_EQ(v[kFlowOut], c.reaches[r].outflow) << "reach " << r + 1;
    }
    for (std::size_t cell = 0; cell < c.hcof.size(); ++cell) {
      const int col = static_cast<int>(cell) + 1;
      EXPECT_EQ(sm.m.hcof(1, 1, col), c.hcof[cell]) << "column " << col;
      EXPECT_EQ(sm.m.rhs(1, 1, col), c.rhs[cell]) << "column " << col;
    }
  }
}

// Manning's equation, Q = (C / n) w d^(5/3) S^(1/2), gives back the flow the stage was
// computed for: half the inflow in the first pass (the reach's outflow starts at 0) and the
// whole inflow once the outflow of the pass before is the inflow itself.
TEST(StreamRouting, ManningStageCarriesTheMeanFlow) {
  const double width = 10, slope = 0.0004, roughness = 0.03, constant = 1.486, top = 2;
  StreamInput input{.stageOption = 1, .stageConstant = constant,
                    .reaches = {at(1, 1, 1, 100, 0, 0, 0, top)},
                    .channels = {{width, slope, roughness}}};
  StreamModel sm("manning", input, {0});
  auto manningFlow = [&](double stage) {
    const double depth = stage - top;
    return constant / roughness * width * std::pow(depth, 5.0 / 3.0) * std::sqrt(slope);
  };
  streamFormulate(sm.m.sim, sm.str);
  EXPECT_NEAR(manningFlow(sm.reach(1)[kStage]), 50.0, 50.0 * 1e-5);
  streamFormulate(sm.m.sim, sm.str);
  EXPECT_NEAR(manningFlow(sm.reach(1)[kStage]), 100.0, 100.0 * 1e-5);
}

TEST(StreamBudget, RatesRecordsAndReachTable) {
  // Reach 1 loses 9.5, reach 2 under a head of 12 gains 2, reach 3 lies in an inactive cell.
  StreamInput input{.leakageUnit = 50, .outflowUnit = 51,
                    .reaches = {at(1, 1, 1, 20, 10, 1, 0, 1), at(2, 1, 2, 0, 10, 1, 0, 1),
                                at(3, 1, 3, 0, 10, 1, 0, 1)}};
  StreamModel sm("budget", input, {0.5, 12, 0}, {1, 1, 0});
  const std::string leakage = sm.m.binaryOutput(50), outflow = sm.m.binaryOutput(51);
  sm.m.sim.ICBCFL = 1;
  sm.m.sim.DELT = 2;
  streamBudget(sm.m.sim, sm.str);
  const BudgetEntry& e = sm.m.sim.budget.entries[1];
  EXPECT_EQ(sm.m.sim.budget.names[1], "  STREAM LEAKAGE");
  EXPECT_EQ(e.rateIn, 9.5f);
  EXPECT_EQ(e.rateOut, 2.0f);
  EXPECT_EQ(e.cumulativeIn, 19.0f);
  EXPECT_EQ(e.cumulativeOut, 4.0f);
  sm.m.sim.units.close(50);
  sm.m.sim.units.close(51);
  auto leak = testing::readBudgetRecords(leakage, 3);
  ASSERT_EQ(leak.size(), 1u);
  EXPECT_EQ(leak[0].label, "  STREAM LEAKAGE");
  EXPECT_EQ(leak[0].values, (std::vector<float>{9.5f, -2, 0}));
  auto out = testing::readBudgetRecords(outflow, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].label, "STREAM FLOW OUT ");
  EXPECT_EQ(out[0].values, (std::vector<float>{10.5f, 12.5f, 0}));  // inactive cells get none

  // With a negative leakage unit the reach table is printed instead.
  StreamInput printed = input;
  printed.leakageUnit = -1;
  printed.outflowUnit = 0;
  StreamModel pm("reach_table", printed, {0.5, 12, 0}, {1, 1, 0});
  pm.m.sim.ICBCFL = 1;
  const std::size_t mark = pm.m.listing().size();
  streamBudget(pm.m.sim, pm.str);
  const std::string table = pm.m.listing(mark);
  const std::string ones = "         1         1         1         1         1";
  const std::string line = "      " + ones + std::string(8, ' ') + " 20.0    " + std::string(5, ' ') +
                           " 9.50    " + std::string(8, ' ') + " 10.5    ";
  EXPECT_NE(table.find("\n" + line + "\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("-2.00"), std::string::npos) << table;
}

// A negative count keeps the whole network of the period before, routing values included;
// a listing flag other than 0 reads the records without echoing them.
TEST(StreamInput, ReusedNetworkKeepsItsRouting) {
  StreamInput input{.listingFlag = 1, .reaches = {at(1, 1, 1, 20, 10, 1, 0, 1)}};
  StressModel m(1, 1, 1, "stream_reuse");
  Stream str;
  m.input(kSTR, kStreamUnit, input.text() + testing::i10(-1) + "\n");
  streamAllocate(m.sim, str);
  m.createPool();
  m.head(1, 1, 1) = 0.5;
  streamReadPrepare(m.sim, str);
  EXPECT_EQ(m.listing().find("STREAMBED"), std::string::npos);
  streamFormulate(m.sim, str);
  m.sim.periodIndex = 2;
  const std::size_t mark = m.listing().size();
  streamReadPrepare(m.sim, str);
  EXPECT_EQ(m.listing(mark), "0REUSING STREAM NODES FROM LAST STRESS PERIOD\n");
  EXPECT_EQ(str.reachCount, 1);
  const float* v = reachRecord(std::span<const float>(m.sim.view(str.reachValues)), 1);
  EXPECT_EQ(v[kFlowIn], 20.0f);
  EXPECT_EQ(v[kLeakage], 9.5f);
  EXPECT_EQ(v[kFlowOut], 10.5f);
}

struct RejectCase {
  const char* name;
  StreamInput input;
  const char* message;
  int line;  // the line of the rejected record; 0 where the message is the package's own
};

TEST(StreamInput, NetworksThatCannotBeRoutedAreRejected) {
  const RejectCase cases[] = {
      {"FirstReachNotReachOneOfSegmentOne",
       {.segments = 2, .reaches = {at(1, 2, 1, 1, 1, 1, 0, 1)}},
       "REACH     1: THE LIST MUST BEGIN WITH REACH 1 OF SEGMENT 1, NOT REACH     1 OF SEGMENT     2", 3},
      {"SegmentsDecrease",
       {.segments = 3,
        .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 3, 1, 1, 1, 1, 0, 1), at(3, 2, 1, 1, 1, 1, 0, 1)}},
       "REACH     3: SEGMENT     2 FOLLOWS SEGMENT     3", 5},
      {"SegmentBeginsWithReachTwo",
       {.segments = 2, .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 2, 2, 1, 1, 1, 0, 1)}},
       "SEGMENT     2 BEGINS WITH REACH     2 INSTEAD OF REACH 1", 4},
      {"ReachesOutOfOrder",
       {.reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 1, 3, 1, 1, 1, 0, 1), at(3, 1, 2, 1, 1, 1, 0, 1)}},
       "REACH     2 OF SEGMENT     1 FOLLOWS REACH     3", 5},
      {"SegmentBeyondTheCount",
       {.segments = 1, .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 2, 1, 1, 1, 1, 0, 1)}},
       "REACH     2: SEGMENT     2 IS NOT ONE OF THE     1 SEGMENTS", 4},
      {"CellOutsideTheGrid",
       {.reaches = {at(4, 1, 1, 1, 1, 1, 0, 1)}},
       "THE CELL OF LAYER     1, ROW     1, COLUMN     4 LIES OUTSIDE THE GRID OF     1 LAYERS,", 3},
      {"TributaryListedAfterItsSegment",
       {.segments = 2, .tributaryMax = 1,
        .reaches = {at(1, 1, 1, -1, 1, 1, 0, 1), at(2, 2, 1, 1, 1, 1, 0, 1)},
        .tributaries = {{2}, {0}}},
       "TRIBUTARY SEGMENT     2 OF SEGMENT     1 IS NOT A SEGMENT LISTED BEFORE IT", 5},
      // Water of one segment cannot flow into two.
      {"TributaryOfTwoSegments",
       {.segments = 3, .tributaryMax = 1,
        .reaches = {at(1, 1, 1, 5, 1, 1, 0, 1), at(2, 2, 1, -1, 1, 1, 0, 1), at(3, 3, 1, -1, 1, 1, 0, 1)},
        .tributaries = {{0}, {1}, {1}}},
       "TRIBUTARY SEGMENT     1 OF SEGMENT     3 ALREADY FLOWS INTO SEGMENT     2", 8},
      {"DiversionFromALaterSegment",
       {.segments = 2, .diversions = 1,
        .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 2, 1, 1, 1, 1, 0, 1)},
        .sources = {2, 0}},
       "DIVERSION SOURCE SEGMENT     2 OF SEGMENT     1 IS NOT A SEGMENT LISTED BEFORE IT", 5},
      {"MoreReachesThanTheMaximum",
       {.maxReaches = 1, .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1), at(2, 1, 2, 1, 1, 1, 0, 1)}},
       "NSTREM(   2) IS GREATER THAN MXSTRM(   1)", 0},
      {"FlatChannelWithComputedStages",
       {.stageOption = 1, .stageConstant = 1, .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1)},
        .channels = {{5, 0, 0.03}}},
       "WIDTH   5.0000     AND SLOPE  0.00000E+00 MUST BOTH BE POSITIVE", 4},
      // The stage relation divides by the constant too: 0 would give an infinite stage.
      {"NoStageConstantWithComputedStages",
       {.stageOption = 1, .stageConstant = 0, .reaches = {at(1, 1, 1, 1, 1, 1, 0, 1)},
        .channels = {{5, 0.001, 0.03}}},
       "THE STAGE CONSTANT  0.00000E+00 MUST BE POSITIVE TO COMPUTE STAGES", 1},
      // A diversion asking a negative flow would add water to its source.
      {"DiversionAskingANegativeFlow",
       {.segments = 2, .diversions = 1,
        .reaches = {at(1, 1, 1, 5, 1, 1, 0, 1), at(2, 2, 1, -2, 1, 1, 0, 1)},
        .sources = {0, 1}},
       "DIVERSION SEGMENT     2 ASKS A NEGATIVE FLOW  -2.0000     OF SEGMENT     1", 6},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("stream_reject_") + c.name);
    Stream str;
    m.input(kSTR, kStreamUnit, c.input.text());
    const std::string message = testing::stopMessage([&] {
      streamAllocate(m.sim, str);
      m.createPool();
      streamReadPrepare(m.sim, str);
    });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    if (c.line > 0) {
      EXPECT_NE(message.find("\n READ FROM UNIT 40 ("), std::string::npos) << message;
      char line[16];
      std::snprintf(line, sizeof line, ", LINE%6d", c.line);
      EXPECT_TRUE(message.ends_with(line)) << message;
    }
  }
}

TEST(StreamInput, DamagedRecordsNameTheRecordAndTheLine) {
  const std::string first = StreamInput{}.firstRecord();
  auto count = [](int n) { return testing::i10(n) + testing::i10(0) + testing::i10(0) + "\n"; };
  const std::string reach = "    1    1    1    1    1            1.0       1.0       1.0       0.0       1.0\n";
  struct Damaged {
    const char* name;
    std::string text;
    const char* where;
  } cases[] = {
      {"EndOfFileInsideTheReaches", first + count(3) + reach, "STR REACH     2 OF STRESS PERIOD   1"},
      {"WordInANumberField", first + count(1) + "    1    1    x    1    1            1.0\n",
       "STR INPUT: ERROR IN REACH     1 OF STRESS PERIOD   1"},
      {"EndOfFileBeforeTheCount", first, "STR COUNT RECORD OF STRESS PERIOD   1"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("stream_damaged_") + c.name);
    Stream str;
    m.input(kSTR, kStreamUnit, c.text);
    streamAllocate(m.sim, str);
    m.createPool();
    const std::string message = testing::stopMessage([&] { streamReadPrepare(m.sim, str); });
    EXPECT_NE(message.find(c.where), std::string::npos) << message;
    EXPECT_NE(message.find("UNIT 40"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace aq
