/*
 * Runs the direct solver package on small models, from its two input records to the heads and the
 * listing text. Preparation reads the records, picks the iteration mode and the cell ordering, and
 * reserves pool storage; each solve then numbers the active cells, eliminates the matrix or keeps
 * the earlier factor, and updates the heads. The expected heads come from a dense elimination of
 * the same system or from a run that eliminates at every step. The last test checks the band
 * factorization alone against a plain elimination written out in the test.
 */
#include "solvers/de4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "io/stop.h"
#include "solvers/de4_matrix.h"
#include "solvers/solver_fixture.h"

namespace aq {
namespace {

using testing::CellSystem;
using testing::singleCell;
using testing::stopText;

// Record 1 holds the iteration limit and the capacities MXUP, MXLOW and MXBW. Record 2 holds
// IFREQ, the print mode, the acceleration parameter, the closure criterion and the print interval.
void prepare(CellSystem& s, De4& de4, const std::string& record1, const std::string& record2) {
  testing::prepareDe4(s, de4, record1 + "\n" + record2 + "\n");
}

TEST(De4Input, ListsTheCapacitiesAndTheMode) {
  CellSystem s(3, 1, 1, "de4_listing");
  singleCell(s);
  De4 de4;
  // Zeros in record 1 ask for defaults. Three cells give (3 - 1) / 2 + 1 = 2 upper equations and 3
  // - 2 = 1 lower one, the band is 1 * 1 + 1 = 2, and an iteration limit of 0 counts as 1.
  prepare(s, de4, "0 0 0 0", "1 0 0 1e-3 0");
  EXPECT_EQ(s.listing(),
            " \n"
            " DE45 -- D4 DIRECT SOLUTION PACKAGE, VERSION 5, 1/10/95  INPUT READ FROM UNIT 20\n"
            " MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =  1\n"
            " MAXIMUM EQUATIONS IN UPPER PART OF [A]:      2\n"
            " MAXIMUM EQUATIONS IN LOWER PART OF [A]:      1\n"
            " MAXIMUM BAND WIDTH OF [AL] PLUS 1:    2\n"
            "         32 ELEMENTS IN X ARRAY ARE USED BY DE4\n"
            "         53 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
            " \n"
            "                     SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION\n"
            "                     ----------------------------------------------\n"
            "\n"
            " LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=1\n");
}

TEST(De4Input, ChoosesTheModeAndSubstitutesDefaults) {
  struct Case {
    const char* name;
    const char* record1;
    const char* record2;
    int mxiter, internal;
    float accel;
    int printMode, interval;
    std::vector<const char*> lines;
  };
  // A limit above 1 means outer iterations with IFREQ 3 (7 goes to MXITER) but internal ones with
  // IFREQ 1 or 2 (4 goes to internalIterMax while MXITER stays 1). Without iteration the
  // acceleration is 1 whatever the record says, so 1.5 is dropped; with iteration, -2.0 becomes 1.
  // Print mode 9 falls back to 0, and a print interval of 0 becomes 999.
  const Case cases[] = {
      {"no_iteration_forces_accel", "1 5 5 5", "3, 2, 1.5, 1e-3, 4", 1, 1, 1.0f, 2, 4,
       {"SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION",
        " PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED\n",
        " NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED EVERY TIME EQUATIONS ARE REFORMULATED\n"}},
      {"external", "7 0 0 0", "3 1 -2.0 0.01 0", 7, 1, 1.0f, 1, 999,
       {"SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL ITERATION\n                     -----",
        " MAXIMUM ITERATIONS =  7\n RELAXATION-ACCELERATION PARAMETER =  1.000000\n"
        " HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-01\n D4 PRINTOUT INTERVAL = 999\n",
        " CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS\n"}},
      {"internal_linear", "4 0 0 0", "2 9 1.25 1e-4 3", 1, 4, 1.25f, 0, 3,
       {"SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL ITERATION",
        " RELAXATION-ACCELERATION PARAMETER =  1.250000\n",
        " LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=2\n"}},
      {"iterations_below_one", "-3 0 0 0", "1 2 0.0 1e-4 1", 1, 1, 1.0f, 2, 1,
       {" MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =  1\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("de4_modes_") + c.name);
    s.sim.freeFormat = 0;  // the records are free form whatever the option says
    singleCell(s);
    De4 de4;
    prepare(s, de4, c.record1, c.record2);
    EXPECT_EQ(s.sim.MXITER, c.mxiter);
    EXPECT_EQ(de4.internalIterMax, c.internal);
    EXPECT_EQ(de4.accelParam, c.accel);
    EXPECT_EQ(de4.solverPrintMode, c.printMode);
    EXPECT_EQ(de4.changePrintInterval, c.interval);
    const std::string text = s.listing();
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

TEST(De4Input, OrdersBySmallestAndMiddleDimension) {
  struct Case {
    int nc, nr, nl;
    int code, band, upperWidth;
  };
  // The code follows from the order of the dimensions by size, and ties go to the lower code, as
  // 5x5x5 with code 1 shows. The default band is the smallest times the middle dimension plus 1: 8
  // * 3 + 1 = 25 for 10x8x3. The upper width is 7 for a full three-dimensional grid and 5 when one
  // dimension is 1.
  const Case cases[] = {
      {10, 8, 3, 1, 25, 7}, {8, 10, 3, 2, 25, 7}, {10, 2, 6, 3, 13, 7}, {6, 2, 10, 4, 13, 7},
      {2, 10, 6, 5, 13, 7}, {2, 6, 10, 6, 13, 7}, {5, 5, 5, 1, 26, 7}, {9, 4, 1, 1, 5, 5},
      {7, 1, 4, 3, 5, 5},   {1, 6, 3, 5, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nc) + "x" + std::to_string(c.nr) + "x" + std::to_string(c.nl));
    CellSystem s(c.nc, c.nr, c.nl, "de4_order");
    De4 de4;
    prepare(s, de4, "1 0 0 0", "3 0 0 1e-3 0");
    EXPECT_EQ(de4.d4Direction, c.code);
    EXPECT_EQ(de4.MXBW, c.band);
    EXPECT_EQ(de4.d4UpperWidth, c.upperWidth);
    const int cells = c.nc * c.nr * c.nl;
    EXPECT_EQ(de4.MXUP, (cells - 1) / 2 + 1);
    EXPECT_EQ(de4.MXLOW, cells - de4.MXUP);
  }
}

TEST(De4Input, RejectsRecordsItCannotUse) {
  struct Case {
    const char* name;
    const char* records;
    const char* expected;
    // Tells whether the message must name the input unit; the check below fails on a missing name
    // and on an unexpected one.
    bool namesUnit = true;
  };
  // The last case has no record 2, yet the capacity message is expected, so the size has to be
  // tested before record 2 is read. Ten lower rows of 2000000000 elements alone make 2e10, which
  // does not fit a 32-bit integer, so the sum needs wider arithmetic to be reported correctly.
  const Case cases[] = {
      {"ifreq", "1 0 0 0\n4 0 1.0 1e-3 0\n",
       " \n INVALID VALUE FOR IFREQ PARAMETER:       4\n DE4 RECORD 2 ON UNIT 20"},
      {"ifreq_zero", "1 0 0 0\n0 0 1.0 1e-3 0\n", "INVALID VALUE FOR IFREQ PARAMETER:       0"},
      {"end_of_file_in_record_1", "5 0\n", "WHILE READING DE4 RECORD 1"},
      {"missing_record_2", "5 0 0 0\n", "WHILE READING DE4 RECORD 2"},
      {"word_for_a_number", "5 0 0 wide\n", "\"wide\" IS NOT AN INTEGER"},
      {"capacities_past_any_pool", "1 10 10 2000000000\n",
       "THE DE4 CAPACITIES NEED    20000000127. ELEMENTS OF X ARRAY", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("de4_reject_") + c.name);
    singleCell(s);
    De4 de4;
    const std::string text = stopText([&] { testing::prepareDe4(s, de4, c.records); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(text.find("UNIT 20") != std::string::npos, c.namesUnit) << text;
  }
}

// Cells (column, row, layer) numbered upper part first, diagonal by diagonal of odd, then of
// even column + row + layer; inactive cells get no number.
TEST(De4Ordering, NumbersAlternateDiagonals) {
  struct Case {
    const char* name;
    int nc, nr, nl;
    std::vector<int> ibound;
    std::vector<int> numbers;
    int upper;
  };
  // In the first case the sums column + row + layer are 3 4 5 in row 1 and 4 5 6 in row 2. The odd
  // sums come first: the cell with 3 gets number 1, then row 2 before row 1 on the diagonal of 5
  // gives 2 and 3. The even sums follow with 4 to 6, so the upper part has 3 equations. A
  // constant-head cell gets 0, just as an inactive one does.
  const Case cases[] = {
      {"code_1", 3, 2, 1, {1, 1, 1, 1, 1, 1}, {1, 5, 3, 4, 2, 6}, 3},
      {"inactive_cell", 3, 2, 1, {1, 1, 1, 1, 0, 1}, {1, 4, 2, 3, 0, 5}, 2},
      {"constant_head_cell", 3, 2, 1, {-1, 1, 1, 1, 1, 1}, {0, 4, 2, 3, 1, 5}, 2},
      // Code 4: outer row, inner column, implied layer; within a diagonal the column falls.
      {"code_4", 2, 1, 3, {1, 1, 1, 1, 1, 1}, {1, 4, 5, 2, 3, 6}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(c.nc, c.nr, c.nl, std::string("de4_numbers_") + c.name);
    s.ibound = c.ibound;
    De4 de4;
    prepare(s, de4, "1 0 0 0", "3 0 0 1e-3 0");
    CellEquations eq = cellEquations(s.sim);
    // The numbering is called without the solver, so the system gets by hand the two members it
    // needs. Both come from prepare, which has to run first: the ordering code and the pool
    // storage for the numbers.
    De4System sys;
    sys.code = de4.d4Direction;
    sys.eqNumber = s.sim.view(de4.d4EqNumber).data();
    de4Number(eq, sys);
    EXPECT_EQ(std::vector<int>(sys.eqNumber, sys.eqNumber + c.numbers.size()), c.numbers);
    EXPECT_EQ(sys.upperCount, c.upper);
  }
}

// Without iteration, one call solves the equations of a confined steady model directly: the
// heads are those of a dense elimination of the same system, in every ordering and on grids
// one cell thick in any direction.
TEST(De4Solve, NoIterationGivesTheExactSolution) {
  struct Case {
    int nc, nr, nl;
  };
  // The first six grids have their three sizes in every possible order and so reach all six
  // ordering codes. The last three are one cell thick in layers, rows and columns in turn.
  const Case cases[] = {{7, 5, 3}, {5, 7, 3}, {7, 3, 5}, {5, 3, 7}, {3, 7, 5},
                        {3, 5, 7}, {9, 6, 1}, {8, 1, 4}, {1, 6, 3}};
  for (const Case& c : cases) {
    const std::string name =
        std::to_string(c.nc) + "x" + std::to_string(c.nr) + "x" + std::to_string(c.nl);
    SCOPED_TRACE(name);
    CellSystem s(c.nc, c.nr, c.nl, "de4_exact_" + name);
    if (c.nc == 1) {
      testing::oneColumn(s, c.nr, c.nl, 0.0f);
    } else {
      testing::buildAquifer(s, c.nc, c.nr, c.nl, 30.0, false);
    }
    De4 de4;
    prepare(s, de4, "1 0 0 0", "3 0 0 1e-3 0");
    EXPECT_EQ(s.runStep([&] { de4Solve(s.sim, de4); }), 1);
    EXPECT_EQ(s.sim.converged, 1);
    const std::vector<double> exact = s.directSolution();
    std::span<double> h = s.heads();
    for (std::size_t n = 0; n < exact.size(); ++n) {
      EXPECT_NEAR(h[n], exact[n], 2e-4) << "cell " << n;
      // Constant-head and inactive cells are no unknowns, so their heads must be the starting
      // values exactly and not just within the tolerance.
      if (s.ibound[n] <= 0) {
        EXPECT_EQ(h[n], s.head[n]) << "cell " << n;
      }
    }
    EXPECT_NE(s.listing().find(" UPPER PART EQS."), std::string::npos);
  }
}

// A transient confined aquifer stepped through two periods: storage terms S/DELT in hcof and
// S/DELT times the old head in RHS, the same matrix whenever the step length is the same.
struct TransientRun {
  std::vector<std::vector<double>> heads;  // after every step
  int eliminations = 0;
  std::string listing;
};

// Runs every step of every period without iteration; record2 decides when the matrix may be kept.
// The results are copied out because the fixture and its pool end with the function.
TransientRun runTransient(const std::string& name, const char* record2,
                          const std::vector<std::vector<float>>& periodSteps) {
  CellSystem s(6, 5, 3, "de4_transient_" + name);
  testing::buildAquifer(s, 6, 5, 3, 20.0, false);
  // Each step adds its storage terms to these copies. Adding them to the arrays in place would
  // pile up the storage of all earlier steps.
  const std::vector<float> baseHcof = s.hcof, baseRhs = s.rhs;
  De4 de4;
  prepare(s, de4, "1 0 0 0", record2);
  TransientRun out;
  for (std::size_t p = 0; p < periodSteps.size(); ++p) {
    s.sim.periodIndex = static_cast<int>(p + 1);
    s.sim.numSteps = static_cast<int>(periodSteps[p].size());
    for (std::size_t st = 0; st < periodSteps[p].size(); ++st) {
      s.sim.stepIndex = static_cast<int>(st + 1);
      s.sim.DELT = periodSteps[p][st];
      std::span<double> h = s.heads();
      for (std::size_t n = 0; n < h.size(); ++n) {
        const float storage = 0.5f / s.sim.DELT;
        s.hcof[n] = baseHcof[n] - storage;
        // Here h still holds the heads of the previous step, so the right side has to be filled
        // before the solve overwrites them. With DELT = 2 the storage term is 0.25, and 0.25 times
        // the old head is taken off.
        s.rhs[n] = baseRhs[n] - storage * static_cast<float>(h[n]);
      }
      s.runStep([&] { de4Solve(s.sim, de4); });
      out.heads.emplace_back(h.begin(), h.end());
    }
  }
  out.eliminations = de4.eliminations;
  out.listing = s.listing();
  return out;
}

TEST(De4Solve, ReusesTheFactorizationWhileTheMatrixStaysTheSame) {
  struct Case {
    const char* name;
    const char* record2;
    std::vector<std::vector<float>> steps;
    int eliminations;
  };
  const std::vector<std::vector<float>> even = {{2, 2, 2}, {2, 2}};
  const std::vector<std::vector<float>> growing = {{1, 1.5f, 2.25f}, {2.25f, 3.375f}};
  // IFREQ 1 eliminates again only when the step length changes: the growing lengths 1, 1.5, 2.25,
  // 2.25, 3.375 take 4 eliminations, since the first step of period 2 repeats the last length.
  // IFREQ 2 also eliminates at the start of each period, which makes 2 for the even steps and 5
  // for the growing ones.
  const Case cases[] = {
      {"ifreq1_same_length", "1 0 0 1e-3 0", even, 1},
      {"ifreq2_same_length", "2 0 0 1e-3 0", even, 2},
      {"ifreq1_growing_steps", "1 0 0 1e-3 0", growing, 4},
      {"ifreq2_growing_steps", "2 0 0 1e-3 0", growing, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransientRun reused = runTransient(c.name, c.record2, c.steps);
    const TransientRun fresh =
        runTransient(std::string(c.name) + "_fresh", "3 0 0 1e-3 0", c.steps);
    EXPECT_EQ(reused.eliminations, c.eliminations);
    EXPECT_EQ(fresh.eliminations, 5);
    ASSERT_EQ(reused.heads.size(), fresh.heads.size());
    for (std::size_t st = 0; st < fresh.heads.size(); ++st) {
      // The heads are compared for exact equality, so solving with a kept factor must do the same
      // arithmetic as solving right after an elimination.
      EXPECT_EQ(reused.heads[st], fresh.heads[st]) << "step " << st + 1;
    }
    // The counts line is written at the first elimination only: they never change.
    const std::string& text = reused.listing;
    const std::size_t first = text.find(" UPPER PART EQS.");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(" UPPER PART EQS.", first + 1), std::string::npos);
  }
}

// Internal iteration repeats the solve on one factorization with the residual of the updated
// heads. With IFREQ 1 and the same step length the second step keeps the factor of the
// first, though its system has changed: the repeated solves still close on the new system. A
// cell that has left the active cells meanwhile keeps its number but not its head changes.
TEST(De4Solve, InternalIterationClosesOnAKeptFactorization) {
  struct Case {
    const char* name;
    std::function<void(CellSystem&)> change;
    bool dries;  // the cell of column 3, row 2, layer 1
  };
  const Case cases[] = {
      {"weaker_storage",
       [](CellSystem& s) {
         for (std::size_t n = 0; n < s.hcof.size(); ++n) {
           // Only active cells are changed. Their hcof becomes -0.002 and the right side rises by
           // 0.008 * 90 = 0.72, so the second system differs from the factored one in its diagonal
           // too.
           if (s.ibound[n] > 0) {
             s.hcof[n] = -0.002f;
             s.rhs[n] = static_cast<float>(s.rhs[n] + 0.008f * 90.0f);
           }
         }
       },
       false},
      {"cell_went_dry",
       [](CellSystem& s) {
         const std::size_t dry = s.at(3, 2, 1);
         s.ibound[dry] = 0;
         s.head[dry] = -999.0;
         s.cutOff(3, 2, 1);
         s.rhs[dry] = 0.0f;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(6, 5, 3, std::string("de4_kept_factor_") + c.name);
    testing::buildAquifer(s, 6, 5, 3, 20.0, true);
    De4 de4;
    prepare(s, de4, "30 0 0 0", "1 0 0 1e-6 0");
    s.sim.numSteps = 2;
    // DELT stays 1 for both steps. That is what lets IFREQ 1 keep the factor, and the elimination
    // count of 1 below depends on it.
    s.sim.DELT = 1.0f;
    s.runStep([&] { de4Solve(s.sim, de4); });
    ASSERT_EQ(s.sim.converged, 1);
    // The solved heads go back into the fixture before the change and the load, so the second step
    // starts from them, with -999 in the dry cell where the case sets it.
    s.head = std::vector<double>(s.heads().begin(), s.heads().end());
    c.change(s);
    s.load();
    s.sim.stepIndex = 2;
    s.runStep([&] { de4Solve(s.sim, de4); });
    ASSERT_EQ(s.sim.converged, 1);
    // All repeats happen inside one call of the solver, so the outer iteration index stays at 1.
    EXPECT_EQ(s.sim.iterIndex, 1);
    EXPECT_EQ(de4.eliminations, 1);
    const std::vector<double> exact = s.directSolution();
    for (std::size_t n = 0; n < exact.size(); ++n) {
      EXPECT_NEAR(s.heads()[n], exact[n], 1e-3) << "cell " << n;
    }
    if (c.dries) {
      EXPECT_EQ(s.heads()[s.at(3, 2, 1)], -999.0);
    }
    const std::string text = s.listing();
    // The search runs from the end to get the line of step 2, not step 1. The iteration count is
    // the five-character field just before the match. It must exceed 2, because a factor that fits
    // the system needs only one solve and a second that finds no change.
    const std::size_t line =
        text.rfind(" INTERNAL ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_GT(std::stoi(text.substr(line - 5, 5)), 2);
    // Step 2 is the last of the period, which is why the table of head changes is expected even
    // though the print interval was left at 0.
    EXPECT_NE(text.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION:", line), std::string::npos);
  }
}

TEST(De4Solve, ReportsEveryModeAtTheEndOfTheStep) {
  struct Case {
    const char* name;
    const char* record1;
    const char* record2;
    int stepIndex, numSteps;
    int converged;
    std::string report;
  };
  const std::string header =
      " \n"
      " MAXIMUM HEAD CHANGE FOR EACH ITERATION:\n"
      " \n"
      "   HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL\n"
      " -------------------------------------------------------------------------------\n";
  // The full head change of the single active cell is 0.25. With a relaxation of 0.5 the
  // iterations give 0.125, 0.0625, 0.03125 and 0.015625, three to a table line. The table appears
  // at the last step, at a multiple of the interval (step 4 with interval 2) and in the run that
  // does not converge; a converged step midway gets the count only.
  const Case cases[] = {
      {"no_iteration", "1 0 0 0", "3 0 0 1e-3 0", 2, 5, 1,
       " \n MAXIMUM HEAD CHANGE IN TIME STEP  2 OF STRESS PERIOD  1 =    0.25000     AT LAYER =  "
       "1, ROW =  1, COL=  2\n"},
      {"no_iteration_suppressed", "1 0 0 0", "3 2 0 1e-3 0", 2, 5, 1, ""},
      // Relaxed by 0.5, the change halves at every outer iteration and never closes.
      {"external_not_converged", "4 0 0 0", "3 0 0.5 1e-9 0", 1, 5, 0,
       " \n     4 EXTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD  1\n" + header +
           "     0.125     (  1,  1,  2)   6.250E-02 (  1,  1,  2)   3.125E-02 (  1,  1,  2)\n"
           "     1.562E-02 (  1,  1,  2)  \n \n \n"},
      {"external_counts_only", "4 0 0 0", "3 1 0.5 1e-9 0", 3, 5, 0,
       "     4 EXTERNAL ITERATIONS FOR TIME STEP   3 IN STRESS PERIOD  1\n"},
      // The second solve finds nothing to change: 0 at no cell.
      {"internal_last_step", "5 0 0 0", "1 0 0 1e-9 0", 5, 5, 1,
       "     2 INTERNAL ITERATIONS FOR TIME STEP   5 IN STRESS PERIOD  1\n" + header +
           "     0.250     (  1,  1,  2)   0.000E+00 (  0,  0,  0)  \n \n \n"},
      {"internal_no_table_midway", "5 0 0 0", "1 0 0 1e-9 0", 2, 5, 1,
       "     2 INTERNAL ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1\n"},
      {"internal_interval", "5 0 0 0", "2 0 0 1e-9 2", 4, 5, 1,
       "     2 INTERNAL ITERATIONS FOR TIME STEP   4 IN STRESS PERIOD  1\n" + header +
           "     0.250     (  1,  1,  2)   0.000E+00 (  0,  0,  0)  \n \n \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("de4_report_") + c.name);
    singleCell(s);
    s.sim.stepIndex = c.stepIndex;
    s.sim.numSteps = c.numSteps;
    De4 de4;
    prepare(s, de4, c.record1, c.record2);
    // Preparing the package has already written to the listing, so this copy marks where the
    // solver's own text begins.
    const std::string before = s.listing();
    s.runStep([&] { de4Solve(s.sim, de4); });
    EXPECT_EQ(s.sim.converged, c.converged);
    std::string report = s.listing().substr(before.size());
    // The counts line of the first elimination comes first.
    const std::string counts = " \n       0 UPPER PART EQS.         1 LOWER PART EQS.    BAND WIDTH + 1 =    1\n";
    // The only active cell is in column 2, row 1, layer 1. Its sum 4 is even, which puts it in the
    // lower part and leaves the upper part with 0 equations.
    ASSERT_EQ(report.substr(0, counts.size()), counts);
    EXPECT_EQ(report.substr(counts.size()), c.report);
  }
}

TEST(De4Solve, StopsWhenTheCapacitiesAreTooSmall) {
  struct Case {
    const char* name;
    const char* record1;
    std::string message;
  };
  // The needed sizes count active cells, 37 in each part, and not the 90 cells of the grid. The
  // first message gives both needed sizes although only MXUP = 3 is too small. The band needed is
  // 5 * 3 + 1 = 16, and it is reported separately.
  const Case cases[] = {
      {"upper", "1 3 100 100",
       " INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXUP MUST BE AT LEAST      37\n MXLOW MUST BE AT "
       "LEAST      37\n CAPACITIES GIVEN: MXUP =         3, MXLOW =       100;  NEEDED: MXUP =    "
       "    37, MXLOW =        37"},
      {"band", "1 100 100 5",
       " INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXBW MUST BE AT LEAST   16\n CAPACITY GIVEN: MXBW =  "
       "       5;  NEEDED: MXBW =        16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(6, 5, 3, std::string("de4_capacity_") + c.name);
    testing::buildAquifer(s, 6, 5, 3, 20.0, false);
    De4 de4;
    prepare(s, de4, c.record1, "3 0 0 1e-3 0");
    // The solver is called directly here and not through runStep, so the test sets the iteration
    // index itself.
    s.sim.iterIndex = 1;
    EXPECT_EQ(stopText([&] { de4Solve(s.sim, de4); }), c.message);
  }
}

TEST(De4Solve, StopsOnAZeroDiagonalNamingTheCell) {
  CellSystem s(4, 3, 2, "de4_zero_diagonal");
  testing::isolatedCellGrid(s);
  De4 de4;
  prepare(s, de4, "1 0 0 0", "3 0 0 1e-3 0");
  s.sim.iterIndex = 1;
  const std::string text = stopText([&] { de4Solve(s.sim, de4); });
  // The message must give the layer, row and column of the cell, not its equation number, which
  // the reader of a listing could not trace back to the grid.
  EXPECT_NE(text.find(" ZERO DIAGONAL IN DE4 ELIMINATION AT LAYER  2,  ROW   2,  COLUMN   3\n"),
            std::string::npos)
      << text;
}

TEST(De4Solve, NeverReportsANonFiniteHeadAsConverged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float rhs : {nan, inf}) {
    CellSystem s(3, 1, 1, "de4_nan");
    singleCell(s);
    s.rhs[1] = rhs;
    De4 de4;
    // The closure criterion of 1e30 is wide enough for any ordinary head change. A NaN compares
    // false with every number, so a test for a change above the criterion would not catch it; the
    // solver has to check the head itself.
    prepare(s, de4, "1 0 0 0", "3 0 0 1e30 0");
    const std::string text = stopText([&] { s.runStep([&] { de4Solve(s.sim, de4); }); });
    EXPECT_NE(text.find("HEAD BECAME NAN OR INFINITE IN DE4 AT LAYER  1,  ROW   1,  COLUMN   2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(s.sim.converged, 0);
  }
}

}  // namespace
}  // namespace aq

namespace aq {
namespace {

// The factorization of the reduced system against the plain row-by-row elimination: the
// same factors to the bit, on bands with zero couplings inside and beyond their last
// nonzero entry, for counts that do not fill whole groups of pivots.
TEST(De4Band, FactorsAsThePlainEliminationDoes) {
  // Row p of the band takes stride floats: entry 0 is the diagonal and entry t the coupling of
  // equation p with p + t. The stride may be larger than the width, and the floats between them
  // belong to no equation.
  struct Case {
    int count, width;
    std::size_t stride;
  };
  for (const Case c : {Case{1, 1, 1}, Case{5, 3, 4}, Case{8, 8, 8}, Case{29, 6, 9},
                       Case{64, 17, 17}, Case{203, 40, 45}}) {
    SCOPED_TRACE(std::to_string(c.count) + " equations, width " + std::to_string(c.width));
    std::vector<float> band(c.count * c.stride, -7.0f);  // -7: outside the band, never read
    std::uint32_t seed = 99;
    auto random = [&seed] {
      // The unsigned product wraps modulo 2^32, which is well defined, and the fixed seed gives
      // the same band in every run. The upper 24 bits divided by 2^24 fit a float exactly and stay
      // below 1.
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>((seed >> 8) / 16777216.0);
    };
    for (int p = 0; p < c.count; ++p) {
      float* row = band.data() + p * c.stride;
      float sum = 0.0f;
      for (int t = 1; t < c.width; ++t) {
        // Rows near the end must not couple past the last equation. The short circuit also means
        // that no random number is drawn for such places.
        const bool coupled = p + t < c.count && random() > 0.3f;
        row[t] = coupled ? 0.2f + random() : 0.0f;
        sum += row[t];
      }
      // The diagonal is negative and larger in size than twice the sum of the couplings to its
      // right.
      row[0] = -2.0f * sum - 1.0f - random();
    }
    std::vector<float> plain = band;
    for (int p = 0; p < c.count; ++p) {
      float* row = plain.data() + p * c.stride;
      const float g = 1.0f / row[0];
      const int last = std::min(c.width - 1, c.count - 1 - p);
      // The band is cut off at the last equation: with 5 equations and width 3, pivot 3 reaches
      // min(2, 5 - 1 - 3) = 1 further row.
      for (int t = 1; t <= last; ++t) {
        if (row[t] == 0.0f) continue;
        const float f = g * row[t];
        float* target = plain.data() + (p + t) * c.stride;
        // Column p + u lies u - t places right of the diagonal in row p + t. Starting at u = t
        // updates only the upper half, which is enough for a symmetric matrix.
        for (int u = t; u <= last; ++u) target[u - t] -= f * row[u];
        // The factor may replace the coupling only now, because the loop above still reads row[t]
        // at u = t. Later rows start at a larger t and no longer need it.
        row[t] = f;
      }
    }
    ASSERT_EQ(de4FactorBand(band.data(), c.stride, c.count, c.width), 0);
    for (std::size_t e = 0; e < band.size(); ++e) {
      // The comparison covers the -7 fill as well, so a write outside the band also fails here.
      ASSERT_EQ(band[e], plain[e]) << "entry " << e;
    }
  }
  // A diagonal that the elimination brings to zero names its equation: 1 - 1 * 1 in the second.
  std::vector<float> band = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f};
  // The equation number in the result counts from 1, which leaves 0 free to mean success.
  EXPECT_EQ(de4FactorBand(band.data(), 3, 3, 3), 2);
}

}  // namespace
}  // namespace aq
