// Whole runs with interbed storage: a pumped cell that draws all its water from its interbeds,
// whose head follows from the elastic and virgin capacities by hand, and a steady-state run
// that cancels the package and goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"

namespace aq {
namespace {

using testing::f10;
using testing::i10;
using testing::ProgramRun;

// One confined cell of 10 by 10 with no storage of its own and no neighbour, pumped at 0.03
// for one step of length 1. Its interbeds hold 1E-4 x 100 elastically and 1E-3 x 100 below
// the critical head 49: from 50, the first 0.01 comes from the elastic fall to 49, the other
// 0.02 from a virgin fall of 0.02 / 0.1, so the head ends at 48.8.
void writePumpedCell(ProgramRun& run, bool transient) {
  run.write("run.nam", "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nSIP 19 run.sip\n"
                       "OC 22 run.oc\nWEL 12 run.wel\nIBS 40 run.ibs\nDATA(BINARY) 30 heads.bin\n");
  run.write("run.bas", "Pumped cell\nover compressible interbeds\n" + i10(1) + i10(1) + i10(1) +
                           i10(1) + i10(4) + "\n\n" + i10(0) + i10(0) +
                           "\nCONSTANT 1\n" + f10(-999.0) + "\nCONSTANT 50.0\n" + f10(1.0) +
                           i10(1) + f10(1.0) + "\n");
  run.write("run.bcf", i10(transient ? 0 : 1) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) +
                           i10(1) + i10(0) + "\n 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n" +
                           (transient ? "CONSTANT 0.0\n" : "") + "CONSTANT 10.0\n");
  run.write("run.sip", i10(50) + i10(5) + "\n" + f10(1.0) + "   1.0E-06" + i10(1) + f10(0.0) +
                           i10(10) + "\n");
  run.write("run.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
  run.write("run.wel", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(1) + i10(1) + i10(1) +
                           f10(-0.03) + "\n");
  run.write("run.ibs", i10(0) + i10(0) + "\n 1\nCONSTANT 49.0\nCONSTANT 1.0E-4\n"
                       "CONSTANT 1.0E-3\nCONSTANT 0.0\n");
}

TEST(InterbedRuns, PumpedCellDrawsOnElasticThenVirginStorage) {
  ProgramRun run("interbed_pumped");
  writePumpedCell(run, true);
  ASSERT_EQ(run.run("run.nam"), 0) << run.console;
  const std::string listing = run.read("run.lst");
  auto heads = testing::lastSavedHeads((run.dir / "heads.bin").string(), 1, 1, NAN);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_NEAR(heads[0], 48.8, 1e-4);
  EXPECT_NEAR(testing::firstBudgetRate(listing, "INTERBED STORAGE", false), 0.03, 1e-6);
  for (double d : testing::discrepancies(listing)) EXPECT_LE(std::fabs(d), 0.01);
  // The default output prints the subsidence, 0.03 over the cell's area of 100, at the end
  // of the stress period.
  EXPECT_NE(listing.find("SUBSIDENCE IN LAYER  1 AT END OF TIME STEP  1 IN STRESS PERIOD  1"),
            std::string::npos);
}

TEST(InterbedRuns, SteadyStateRunCancelsThePackageAndGoesOn) {
  ProgramRun run("interbed_steady");
  writePumpedCell(run, false);
  // Steady state with no outflow but the well cannot balance; give the cell a constant head.
  run.write("run.bas", "Pumped cell\nsteady\n" + i10(1) + i10(1) + i10(1) + i10(1) + i10(4) +
                           "\n\n" + i10(0) + i10(0) + "\nCONSTANT -1\n" + f10(-999.0) +
                           "\nCONSTANT 50.0\n" + f10(1.0) + i10(1) + f10(1.0) + "\n");
  ASSERT_EQ(run.run("run.nam"), 0) << run.console;
  const std::string listing = run.read("run.lst");
  EXPECT_NE(listing.find("OPTION CANCELLED, SIMULATION CONTINUING."), std::string::npos);
  EXPECT_EQ(listing.find("INTERBED STORAGE ="), std::string::npos);
}

}  // namespace
}  // namespace aq
