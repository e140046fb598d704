// Whole runs of one steady three-layer aquifer with a pumping well and a constant-head face,
// solved by the strongly implicit procedure, by conjugate gradients with every preconditioner
// and by slice over-relaxation: the same heads, a closed budget, and each solver's own
// listing and console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"

namespace aq {
namespace {

using aq::testing::discrepancies;
using aq::testing::f10;
using aq::testing::i10;
using aq::testing::lastSavedHeads;
using aq::testing::ProgramRun;

// The grid has 3 x 8 x 10 = 240 cells. The layer-type line, the inactive cell and the well
// positions in writeModel are plain numbers and must follow any change here.
constexpr int kLayers = 3, kRows = 8, kCols = 10;

// Transmissivities that vary over an order of magnitude from cell to cell.
std::string transmissivity(int layer) {
  std::string out = "INTERNAL 1.0 (FREE) -1\n";
  for (int i = 1; i <= kRows; ++i) {
    for (int j = 1; j <= kCols; ++j) {
      // The exponent stays between -1.2 and 1.2, so t lies between about 15 and 166 and stays
      // positive; nothing is random, so each solver gets the same matrix.
      const double t = 50.0 * std::exp(1.2 * std::sin(0.9 * j + 1.7 * i + 2.3 * layer));
      out += " " + std::to_string(t);
    }
    out += "\n";
  }
  return out;
}

struct Solver {
  const char* name;
  const char* code;
  std::string input;
};

// Writes all input files of the model; only the solver's line and its file differ between solvers.
// Returns the text of the name file, so that a test can add a line to it.
std::string writeModel(ProgramRun& run, const Solver& solver) {
  run.write("run.nam", std::string("LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nWEL 12 run.wel\n") +
                           solver.code + " 19 run.slv\nOC 22 run.oc\nDATA(BINARY) 30 heads.bin\n");
  std::string bas = "Pumped three-layer aquifer\nsteady state\n" + i10(kLayers) + i10(kRows) +
                    i10(kCols) + i10(1) + i10(4) + "\n\n" + i10(0) + i10(0) + "\n";
  for (int k = 1; k <= kLayers; ++k) {
    bas += "INTERNAL 1 (FREE) -1\n";
    for (int i = 1; i <= kRows; ++i) {
      // Column 1 is held at a constant head and the last cell of layer 3 is inactive. Without the
      // held column a steady run would have no source for the wells.
      for (int j = 1; j <= kCols; ++j) bas += j == 1 ? " -1" : (k == 3 && i == kRows && j == kCols ? " 0" : " 1");
      bas += "\n";
    }
  }
  bas += f10(-999.0) + "\n";
  for (int k = 1; k <= kLayers; ++k) bas += "CONSTANT 100.0\n";
  bas += f10(1.0) + i10(1) + f10(1.0) + "\n";
  run.write("run.bas", bas);
  std::string bcf = i10(1) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) + i10(1) + i10(0) +
                    "\n 0 0 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n";
  for (int k = 1; k <= kLayers; ++k) {
    bcf += transmissivity(k);
    // The link to the layer below exists only between layers, so three transmissivity arrays go
    // with two of these constants.
    if (k < kLayers) bcf += "CONSTANT 0.002\n";
  }
  run.write("run.bcf", bcf);
  // The wells, given by layer, row and column, draw 300 from layer 3 and 150 from layer 1; at
  // steady state the constant-head column must supply 450.
  run.write("run.wel", i10(2) + i10(0) + "\n" + i10(2) + "\n" + i10(3) + i10(4) + i10(7) +
                           f10(-300.0) + "\n" + i10(1) + i10(6) + i10(8) + f10(-150.0) + "\n");
  run.write("run.slv", solver.input);
  run.write("run.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
  return run.read("run.nam");
}

struct Result {
  int status;
  std::string listing, console;
  std::vector<float> heads;
};

Result solve(const Solver& solver) {
  ProgramRun run(std::string("solver_") + solver.name);
  writeModel(run, solver);
  Result r;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  r.console = run.console;
  // After a failed run the heads stay empty, while the listing and console are still there for the
  // checks.
  if (r.status == 0) {
    r.heads = lastSavedHeads((run.dir / "heads.bin").string(), kLayers,
                             static_cast<std::size_t>(kRows) * kCols, NAN);
  }
  return r;
}

// Up to 500 iterations to a closure of 1E-06, far tighter than the 2E-3 allowed between the heads
// of two solvers.
const Solver kSip{"sip", "SIP", i10(500) + i10(5) + "\n" + f10(1.0) + "   1.0E-06" + i10(1) +
                                    f10(0.0) + i10(0) + "\n"};

// mxiter limits the outer calls and inner the iterations within each, so 30 and 50 allow up to
// 1500. The cases below use type 1 for the modified, 2 for the polynomial and 3 for the plain
// variant.
std::string pcgInput(int mxiter, int inner, int type, int printMode) {
  return i10(mxiter) + i10(inner) + i10(type) + "\n   1.0E-06   1.0E-03" + f10(1.0) + i10(0) +
         i10(0) + i10(printMode) + f10(1.0) + "\n";
}

TEST(SolverRuns, EverySolverGivesTheSameHeadsAndClosesTheBudget) {
  const Result reference = solve(kSip);
  ASSERT_EQ(reference.status, 0) << reference.listing;
  ASSERT_EQ(reference.heads.size(), static_cast<std::size_t>(kLayers * kRows * kCols));
  EXPECT_NE(reference.listing.find(" ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD  1\n"),
            std::string::npos);
  EXPECT_NE(reference.listing.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION:"), std::string::npos);
  for (double d : discrepancies(reference.listing)) EXPECT_LE(std::fabs(d), 0.01);

  // The counts line of SOR reads the same as that of SIP, so it is the heading that tells those
  // two apart.
  struct Other {
    Solver solver;
    const char* heading;  // of the solver's settings in the listing
    const char* counts;   // the end-of-step line of the only step
  };
  const char* pcgHeading = "SOLUTION BY THE CONJUGATE-GRADIENT METHOD";
  const char* pcgCounts = " CALLS TO PCG ROUTINE FOR TIME STEP   1 IN STRESS PERIOD  1\n";
  // The plain case must close in one outer call of at most 300 inner iterations. It can, because
  // layers of type 0 have conductances that do not depend on the heads.
  const Other others[] = {
      {{"pcg_modified", "PCG", pcgInput(30, 50, 1, 0)}, pcgHeading, pcgCounts},
      {{"pcg_polynomial", "PCG", pcgInput(30, 80, 2, 0)}, pcgHeading, pcgCounts},
      {{"pcg_plain_one_call", "PCG", pcgInput(1, 300, 3, 1)}, pcgHeading, pcgCounts},
      {{"sor", "SOR", i10(500) + "\n" + f10(1.2) + "   1.0E-06" + i10(0) + "\n"},
       "SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION",
       " ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD  1\n"},
  };
  for (const Other& o : others) {
    const Solver& s = o.solver;
    SCOPED_TRACE(s.name);
    const Result r = solve(s);
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(r.listing.find(o.heading), std::string::npos);
    EXPECT_NE(r.listing.find(o.counts), std::string::npos);
    if (std::string(s.code) == "PCG") {
      EXPECT_NE(r.console.find("Outer Iter  1 Inner Iter  1: Max DH="), std::string::npos);
    }
    ASSERT_EQ(r.heads.size(), reference.heads.size());
    for (std::size_t n = 0; n < r.heads.size(); ++n) {
      // lastSavedHeads leaves NAN in a layer that was never saved, and a comparison with NAN would
      // always fail.
      if (std::isnan(reference.heads[n])) continue;
      EXPECT_NEAR(r.heads[n], reference.heads[n], 2e-3) << "cell " << n;
    }
    for (double d : discrepancies(r.listing)) EXPECT_LE(std::fabs(d), 0.01);
  }
}

// A step that does not close within its calls is still reported, with the tables, and the
// run ends with the failure.
TEST(SolverRuns, AStepThatDoesNotCloseEndsTheRunAfterItsReport) {
  // The limits are too small to close: 3 iterations for SIP, 2 calls of 2 inner iterations for
  // PCG, 2 iterations for SOR.
  const Solver solvers[] = {
      {"sip_short", "SIP", i10(3) + i10(5) + "\n" + f10(1.0) + "   1.0E-09" + i10(0) + f10(0.001) +
                               i10(0) + "\n"},
      {"pcg_short", "PCG", pcgInput(2, 2, 1, 0)},
      {"sor_short", "SOR", i10(2) + "\n" + f10(1.0) + "   1.0E-09" + i10(0) + "\n"}};
  for (const Solver& s : solvers) {
    SCOPED_TRACE(s.name);
    const Result r = solve(s);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.listing.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION"), std::string::npos)
        << r.listing;
    EXPECT_NE(r.listing.find("FAILED TO CONVERGE"), std::string::npos) << r.listing;
  }
}

// A model has one solver: a name file that names a second one is refused before any package
// reads its input, naming the two in the order the driver would call them.
TEST(SolverRuns, ANameFileNamingTwoSolversIsRefused) {
  const Solver kPcg{"pcg", "PCG", pcgInput(20, 30, 1, 0)};
  struct Case {
    const Solver* first;
    const char* second;
    const char* secondInput;
    const char* message;
  };
  // In the second case PCG stands first in the name file, on unit 19, and DE4 follows on unit 23,
  // yet the message names DE4 first: the order is not that of the file.
  const Case cases[] = {
      {&kSip, "SOR", "        50\n       1.0    1.0E-6         0\n",
       "\n THE NAME FILE NAMES BOTH THE SIP SOLVER (UNIT  19) AND THE SOR SOLVER (UNIT  23)\n"
       " A MODEL USES ONE SOLVER: REMOVE ONE OF THEM FROM THE NAME FILE\n"},
      {&kPcg, "DE4", "10 0 0 0\n3 0 1.0 1e-6 0\n",
       "\n THE NAME FILE NAMES BOTH THE DE4 SOLVER (UNIT  23) AND THE PCG SOLVER (UNIT  19)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    ProgramRun run(std::string("two_solvers_") + c.second);
    const std::string names = writeModel(run, *c.first);
    // The text from writeModel ends in a newline, so the second solver gets a line of its own;
    // unit 23 is the one the messages quote.
    run.write("run.nam", names + c.second + " 23 run.two\n");
    run.write("run.two", c.secondInput);
    EXPECT_EQ(run.run("run.nam"), 1);
    const std::string listing = run.read("run.lst");
    EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
    EXPECT_EQ(listing.find("BCF5 --"), std::string::npos) << listing;  // nothing read
  }
}

}  // namespace
}  // namespace aq
