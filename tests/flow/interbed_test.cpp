// Interbed storage: the release of a falling head through elastic into virgin storage and the
// elastic recovery after it, the storage term the solver sees, compaction and subsidence, the
// records it prints and saves, and its cancellation in steady state.
#include "flow/interbed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/budget_records.h"
#include "common/input_fields.h"
#include "io/framing.h"
#include "stress/stress_fixture.h"

namespace aq {
namespace {

using testing::i10;
using testing::StressModel;

constexpr int kIbsUnit = 40;

// One layer of one row of `cols` unit cells, all with interbeds; the arrays as constants.
std::string interbedInput(int outputFlag, int cbcUnit, double critical, double elastic,
                          double virgin, const std::string& records = "") {
  return i10(cbcUnit) + i10(outputFlag) + "\n 1\n" + "CONSTANT " + std::to_string(critical) +
         "\nCONSTANT " + std::to_string(elastic) + "\nCONSTANT " + std::to_string(virgin) +
         "\nCONSTANT 0.0\n" + records;
}

struct InterbedModel {
  StressModel m;
  Interbed ibs;

  InterbedModel(const std::string& name, const std::string& input, double startHead, int cols = 1)
      : m(1, 1, cols, "interbed_" + name) {
    m.input(kIBS, kIbsUnit, input);
    ibsAllocate(m.sim, ibs, false);
    m.createPool();
    for (int j = 1; j <= cols; ++j) m.head(1, 1, j) = startHead;
    ibsReadPrepare(m.sim, ibs);
  }

  // One time step from the current heads (kept as the old heads) to `newHead`.
  void step(double newHead) {
    for (int j = 1; j <= m.sim.numCols; ++j) {
      m.headOld(1, 1, j) = static_cast<float>(m.head(1, 1, j));
      m.head(1, 1, j) = newHead;
    }
    m.sim.budget.nextEntry = 1;
    ibsBudget(m.sim, ibs);
  }

  float critical() { return m.sim.view(ibs.criticalHead)[0]; }
  float compaction() { return m.sim.view(ibs.compaction)[0]; }
};

// Elastic capacity 0.001, virgin 0.01, critical head 50: a fall from 52 to 48 releases
// 0.001 x 2 elastically and 0.01 x 2 inelastically; the rise back to 50 takes 0.001 x 2 back
// into the beds, elastically only, because the critical head has followed the head to 48.
TEST(InterbedStorage, DrawdownIsVirginAndRecoveryElastic) {
  InterbedModel im("drawdown", interbedInput(0, 0, 50, 0.001, 0.01), 52);
  im.m.sim.DELT = 2;
  im.step(48);
  const BudgetEntry& e = im.m.sim.budget.entries[1];
  EXPECT_EQ(im.m.sim.budget.names[1], "INTERBED STORAGE");
  EXPECT_NEAR(e.cumulativeIn, 0.022, 1e-7);
  EXPECT_NEAR(e.rateIn, 0.011, 1e-7);
  EXPECT_EQ(e.cumulativeOut, 0.0f);
  EXPECT_NEAR(im.compaction(), 0.022, 1e-7);
  EXPECT_EQ(im.critical(), 48.0f);

  im.step(50);
  EXPECT_NEAR(e.cumulativeOut, 0.002, 1e-8);
  EXPECT_NEAR(e.rateOut, 0.001, 1e-8);
  EXPECT_NEAR(e.cumulativeIn, 0.022, 1e-7);
  EXPECT_NEAR(im.compaction(), 0.020, 1e-7);
  EXPECT_EQ(im.critical(), 48.0f);
}

// The terms added to the cell equation give the solver the same release as the budget: at
// head 48 below the critical head 50 the inflow -RHS + hcof h is 0.022 / DELT.
// The released volume is a single-precision value like every cell value: the worked release
// from 52 to 48 comes out as its single-precision sum, not as the double 0.022 rounded.
TEST(InterbedStorage, ReleaseIsFormedInSinglePrecision) {
  InterbedModel im("single", interbedInput(0, 0, 50, 0.001, 0.01), 52);
  im.m.sim.DELT = 2;
  im.step(48);
  const float e = 0.001f, s = 0.01f;
  const float v = (s - e) * 50.0f + e * 52.0f - s * 48.0f;
  ASSERT_NE(v, 0.022f);  // the values show the difference
  EXPECT_EQ(im.compaction(), v);
  EXPECT_EQ(im.m.sim.budget.entries[1].cumulativeIn, v);
}

// The layer flags are kept for at most 200 layers, whatever aquifer flow package is used.
TEST(InterbedStorage, MoreLayersThanTheFlagsHoldAreRefused) {
  StressModel m(201, 1, 1, "interbed_layers");
  Interbed ibs;
  std::string flags;
  for (int k = 1; k <= 201; ++k) flags += k % 40 == 0 || k == 201 ? " 1\n" : " 1";
  m.input(kIBS, kIbsUnit, i10(0) + i10(0) + "\n" + flags);
  const std::string message = testing::stopMessage([&] { ibsAllocate(m.sim, ibs, false); });
  EXPECT_NE(message.find("IBS: THE MODEL HAS   201 LAYERS; INTERBEDS CAN BE GIVEN FOR AT MOST 200"),
            std::string::npos)
      << message;
}

TEST(InterbedStorage, StorageTermSwitchesToVirginBelowTheCriticalHead) {
  struct Case {
    const char* name;
    double head;
    double inflow;  // per unit time, DELT 1
    float hcof;
  } cases[] = {{"Virgin", 48, 0.022, -0.01f}, {"Elastic", 51, 0.001, -0.001f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterbedModel im(c.name, interbedInput(0, 0, 50, 0.001, 0.01), 52);
    im.m.headOld(1, 1, 1) = 52;
    im.m.head(1, 1, 1) = c.head;
    ibsFormulate(im.m.sim, im.ibs);
    EXPECT_EQ(im.m.hcof(1, 1, 1), c.hcof);
    EXPECT_NEAR(-im.m.rhs(1, 1, 1) + im.m.hcof(1, 1, 1) * c.head, c.inflow, 1e-6);
  }
}

TEST(InterbedStorage, StartingHeadBelowThePreconsolidationHeadLowersIt) {
  InterbedModel im("start_below", interbedInput(0, 0, 50, 0.001, 0.01), 45);
  EXPECT_EQ(im.critical(), 45.0f);
}

TEST(InterbedStorage, SteadyStateCancelsThePackage) {
  StressModel m(1, 1, 1, "interbed_steady");
  Interbed ibs;
  m.input(kIBS, kIbsUnit, interbedInput(0, 0, 50, 0.001, 0.01));
  ibsAllocate(m.sim, ibs, true);
  EXPECT_EQ(m.sim.unitOf(kIBS), 0);
  EXPECT_NE(m.listing().find("\n INTERBED STORAGE INAPPROPRIATE FOR STEADY-STATE PROBLEM.\n"
                             " OPTION CANCELLED, SIMULATION CONTINUING.\n"),
            std::string::npos);
  EXPECT_EQ(m.sim.units.at(kIbsUnit).lineNumber, 0);  // nothing was read
}

// With the compact budget setting the package still writes the whole grid.
TEST(InterbedStorage, BudgetRecordIsAlwaysTheWholeGrid) {
  InterbedModel im("record", interbedInput(0, 50, 50, 0.001, 0.01), 52, 2);
  const std::string name = im.m.binaryOutput(50);
  im.m.sim.ICBCFL = 2;
  im.m.sim.DELT = 2;
  im.step(48);
  im.m.sim.units.close(50);
  auto records = testing::readBudgetRecords(name, 2);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].label, "INTERBED STORAGE");
  EXPECT_EQ(records[0].layerCount, 1);
  ASSERT_EQ(records[0].values.size(), 2u);
  EXPECT_NEAR(records[0].values[0], 0.011, 1e-7);
  EXPECT_NEAR(records[0].values[1], 0.011, 1e-7);
}

// Without output records the subsidence is printed at the last step of each stress period.
TEST(InterbedOutput, DefaultPrintsSubsidenceAtTheEndOfAPeriod) {
  InterbedModel im("default_print", interbedInput(0, 0, 50, 0.001, 0.01), 52);
  im.m.sim.numSteps = 2;
  im.step(48);
  std::size_t mark = im.m.listing().size();
  ibsOutput(im.m.sim, im.ibs);
  EXPECT_EQ(im.m.listing(mark).find("SUBSIDENCE"), std::string::npos);
  im.m.sim.stepIndex = 2;
  mark = im.m.listing().size();
  ibsOutput(im.m.sim, im.ibs);
  EXPECT_NE(im.m.listing(mark).find("SUBSIDENCE IN LAYER  1 AT END OF TIME STEP  2 IN STRESS PERIOD  1"),
            std::string::npos)
      << im.m.listing(mark);
}

// The per-step record asks for the subsidence to be saved: the saved layer is the sum of the
// compaction of the beds; a save flag without a binary file on its unit stops the run.
TEST(InterbedOutput, SavesFollowTheStepRecords) {
  const std::string records = i10(0) + i10(0) + i10(0) + i10(51) + i10(0) + i10(0) + "\n" +
                              i10(0) + i10(0) + i10(0) + i10(1) + i10(0) + i10(0) + "\n" +
                              i10(0) + i10(0) + i10(0) + i10(0) + i10(1) + i10(0) + "\n";
  InterbedModel im("saves", interbedInput(1, 0, 50, 0.001, 0.01, records), 52);
  const std::string name = im.m.binaryOutput(51);
  im.step(48);
  ibsOutput(im.m.sim, im.ibs);
  EXPECT_NE(im.m.listing().find("\n     0         0         0         1         0         0\n"),
            std::string::npos);
  const std::string message = testing::stopMessage([&] { ibsOutput(im.m.sim, im.ibs); });
  EXPECT_NE(message.find("ICOMSV ASKS FOR A SAVE ON UNIT   0"), std::string::npos) << message;
  im.m.sim.units.close(51);

  UnitTable units;
  UnitFile& f = units.open(77, name, FileForm::Unformatted, FileAccess::Sequential, 0, FileStatus::Old);
  std::int32_t step = 0, period = 0, nc = 0, nr = 0, layer = 0;
  float times[2];
  char label[16];
  const BinaryTarget header[] = {{&step, 4}, {&period, 4}, {times, 8}, {label, 16},
                                 {&nc, 4},   {&nr, 4},     {&layer, 4}};
  readRecord(f, header);
  EXPECT_EQ(std::string(label, 16), "      SUBSIDENCE");
  EXPECT_EQ(layer, 1);
  float subsidence = 0;
  const BinaryTarget data[] = {{&subsidence, 4}};
  readRecord(f, data);
  EXPECT_NEAR(subsidence, 0.022, 1e-7);
}

// A step's output record that cannot be read stops the run naming the step and period.
TEST(InterbedOutput, UnreadableStepRecordNamesTheStep) {
  const std::string records = i10(0) + "\n" + i10(1) + "       ONE\n";
  InterbedModel im("bad_record", interbedInput(1, 0, 50, 0.001, 0.01, records), 52);
  im.m.sim.stepIndex = 2;
  im.m.sim.periodIndex = 3;
  const std::string message = testing::stopMessage([&] { ibsOutput(im.m.sim, im.ibs); });
  EXPECT_NE(message.find("\n IBS INPUT: ERROR IN THE OUTPUT RECORD OF TIME STEP   2 OF STRESS "
                         "PERIOD   3"),
            std::string::npos)
      << message;
}

}  // namespace
}  // namespace aq
