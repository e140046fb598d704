/*
 * Checks the strongly implicit solver from its input records to its listing. The input tests read
 * records and look at the listed settings, the substituted defaults and the stop messages. The
 * solve tests fill a small CellSystem by hand, run sipAllocate and sipReadPrepare through prepare,
 * then call sipSolve through runStep, or directly with iterIndex set by the test. Results come
 * back from the pool and the listing, and are compared with an elimination in double precision or
 * with changes worked out by hand. A system must be filled before prepare, because that is when
 * its arrays are copied into the pool.
 */
#include "solvers/sip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "io/stop.h"
#include "solvers/solver_fixture.h"

namespace aq {
namespace {

using testing::CellSystem;
using testing::singleCell;
using testing::stopText;

// Allocates and prepares the solver on a system that the test has filled.
void prepare(CellSystem& s, Sip& sip, const std::string& record1, const std::string& record2) {
  // The first record holds the iteration limit and the number of parameters; the second holds
  // acceleration, closure criterion, seed flag, seed and printout interval. In the fixed form each
  // field is ten columns wide, so the padding in the test strings matters.
  testing::prepareSip(s, sip, record1 + "\n" + record2 + "\n");
}

// The listed parameters are 1 - seed^(k/4) for k = 0 to 4. With seed 0.01, k = 1 gives 1 -
// 0.316228 = 0.683772 and k = 4 gives 0.99. The acceleration and interval are entered as 0 and
// listed as 1.0 and 999.
TEST(SipInput, ListsTheSettingsAndTheParametersFromTheSeed) {
  CellSystem s(3, 1, 1, "sip_listing");
  singleCell(s);
  Sip sip;
  prepare(s, sip, "        50         5", "       0.0     0.001         0      0.01         0");
  EXPECT_EQ(s.listing(),
            " \n"
            " SIP5 -- STRONGLY IMPLICIT PROCEDURE SOLUTION PACKAGE\n"
            "                    VERSION 5, 9/1/93 INPUT READ FROM UNIT 19\n"
            " MAXIMUM OF  50 ITERATIONS ALLOWED FOR CLOSURE\n"
            "  5 ITERATION PARAMETERS\n"
            "        217 ELEMENTS IN X ARRAY ARE USED BY SIP\n"
            "        238 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
            " \n\n\n"
            "          SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE\n"
            "          -------------------------------------------\n"
            " MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =       50\n"
            "                 ACCELERATION PARAMETER =     1.0000    \n"
            "      HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"
            "      SIP HEAD CHANGE PRINTOUT INTERVAL =      999\n"
            " \n"
            "     5 ITERATION PARAMETERS CALCULATED FROM SPECIFIED WSEED = 0.01000000 :\n"
            "\n"
            "  0.000000E+00 0.683772E+00 0.900000E+00 0.968377E+00 0.990000E+00\n");
}

TEST(SipInput, ReadsBothFormsAndSubstitutesDefaults) {
  struct Case {
    const char* name;
    int freeFormat;
    const char* record1;
    const char* record2;
    int mxiter;
    std::vector<float> params;
    float accel;
    int interval;
  };
  // An acceleration of 0 or -0.0 becomes 1, and an interval of 0 or -4 becomes 999. Two parameters
  // with seed 0.5 are 1 - 0.5^0 = 0 and 1 - 0.5^1 = 0.5; a single parameter is 0 whatever the
  // seed. An empty list marks the case whose seed comes from the model.
  const Case cases[] = {
      {"fixed", 0, "        20         5", "       0.0     0.001         0      0.01         0", 20,
       {0.0f, 0.6838f, 0.9f, 0.9684f, 0.99f}, 1.0f, 999},
      {"free_negative_zero", 1, "7 2", "-0.0, 1e-3, 0, 0.5, -4", 7, {0.0f, 0.5f}, 1.0f, 999},
      {"free_single_parameter", 1, "3,1", "0.8 1e-3 0 0.1 4", 3, {0.0f}, 0.8f, 4},
      {"model_seed_waits", 0, "         9         4", "       1.0     0.001         1", 9,
       {}, 1.0f, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sip_forms_") + c.name);
    s.sim.freeFormat = c.freeFormat;
    singleCell(s);
    Sip sip;
    prepare(s, sip, c.record1, c.record2);
    EXPECT_EQ(s.sim.MXITER, c.mxiter);
    EXPECT_EQ(sip.accelParam, c.accel);
    EXPECT_EQ(sip.changePrintInterval, c.interval);
    // With the seed flag at 1 the parameters are not known yet after reading, so only the
    // announcement in the listing can be checked.
    if (c.params.empty()) {
      EXPECT_NE(s.listing().find("CALCULATE ITERATION PARAMETERS FROM MODEL CALCULATED WSEED"),
                std::string::npos);
      continue;
    }
    std::span<float> params = s.sim.view(sip.iterParams);
    ASSERT_EQ(params.size(), c.params.size());
    // The expected values are rounded to four decimals, hence a tolerance of half a unit in the
    // fourth: 0.683772 against 0.6838 differs by 0.000028.
    for (std::size_t k = 0; k < params.size(); ++k) EXPECT_NEAR(params[k], c.params[k], 5e-5);
    EXPECT_EQ(params[0], 0.0f);
  }
}

TEST(SipInput, RejectsSettingsItCannotWorkWith) {
  struct Case {
    const char* name;
    const char* records;
    const char* expected;
  };
  // The first two cases hold no second record, so the expected text also shows that the counts are
  // checked before that record is read.
  const Case cases[] = {
      {"no_parameters", "        10         0\n", "NUMBER OF ITERATION PARAMETERS = 0"},
      {"no_iterations", "         0         5\n", "MXITER = 0"},
      {"negative_seed", "        10         5\n       1.0     0.001         0      -0.5\n",
       "WSEED = -0.5"},
      {"missing_record", "        10         5\n", "UNIT 19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sip_reject_") + c.name);
    singleCell(s);
    Sip sip;
    const std::string text = stopText([&] { testing::prepareSip(s, sip, c.records); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find("UNIT 19"), std::string::npos) << text;
  }
}

// Heads after a full time step against the exact solution of the same equations.
TEST(SipSolve, ReachesTheDirectSolution) {
  struct Case {
    const char* name;
    int nc, nr, nl;
    const char* record2;
    double pumping;
    bool storage;
  };
  // The grids go from one row to a vertical section to three dimensions, and the second record
  // varies the acceleration and whether the seed is given or worked out from the model.
  const Case cases[] = {
      {"row", 9, 1, 1, "       1.0    1.0E-6         0     0.001         0", 40.0, false},
      {"section", 7, 1, 4, "       1.0    1.0E-6         1       0.0         0", 25.0, false},
      {"aquifer_seed_given", 8, 6, 3, "       1.0    1.0E-6         0     0.001         0", 50.0,
       false},
      {"aquifer_seed_from_model", 8, 6, 3, "       1.0    1.0E-6         1       0.0         0",
       50.0, true},
      {"aquifer_overrelaxed", 8, 6, 3, "       1.2    1.0E-6         0      0.01         0", 50.0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(c.nc, c.nr, c.nl, std::string("sip_direct_") + c.name);
    testing::buildAquifer(s, c.nc, c.nr, c.nl, c.pumping, c.storage);
    Sip sip;
    prepare(s, sip, "       200         5", c.record2);
    const int iterations = s.runStep([&] { sipSolve(s.sim, sip); });
    ASSERT_EQ(s.sim.converged, 1);
    // runStep also returns the limit when nothing converges, so a count below 200 means the step
    // closed before its last permitted iteration.
    EXPECT_LT(iterations, 200);
    const std::vector<double> exact = s.directSolution();
    std::span<double> h = s.heads();
    for (std::size_t n = 0; n < exact.size(); ++n) {
      if (s.ibound[n] != 0) {
        EXPECT_NEAR(h[n], exact[n], 1e-3) << "cell " << n;
      }
      // Constant-head and inactive cells must come back bit for bit, including the 999.99 that
      // buildAquifer puts in its inactive corner.
      if (s.ibound[n] <= 0) {
        EXPECT_EQ(h[n], s.head[n]) << "cell " << n;
      }
    }
    // Without storage every hcof is 0, so the constant heads alone supply the well: a pumping of
    // 50 must be met within 0.05. With storage the hcof terms also exchange water and this balance
    // does not hold.
    if (!c.storage) {
      EXPECT_NEAR(s.constantHeadInflow(h), c.pumping, 1e-3 * c.pumping);
    }
  }
}

// Two identical layers that do not exchange water tie exactly in every change. The forward
// sweep's backward pass meets the bottom layer first, the reversed sweep's the top layer.
TEST(SipSolve, RecordsTheFirstLargestChangeOfTheBackwardPass) {
  CellSystem s(2, 1, 2, "sip_tie");
  for (int k = 1; k <= 2; ++k) {
    s.setRight(1, 1, k, 1.0f);
    s.hcof[s.at(1, 1, k)] = -1.0f;
    s.hcof[s.at(2, 1, k)] = -1.0f;
    // With hcof -1 and a conductance of 1, each layer solves -2 h1 + h2 = -1 and h1 - 2 h2 = -4,
    // so h1 = 2 and h2 = 3. Starting from 0, column 2 has the larger change, and only the layer is
    // left tied.
    s.rhs[s.at(1, 1, k)] = -1.0f;
    s.rhs[s.at(2, 1, k)] = -4.0f;
  }
  Sip sip;
  // An acceleration of 0.5 with a criterion of 1e-9 keeps the step from closing early, so all
  // three iterations leave a record.
  prepare(s, sip, "         3         5", "       0.5    1.0E-9         0      0.01         0");
  s.runStep([&] { sipSolve(s.sim, sip); });
  std::span<std::int32_t> cells = s.sim.view(sip.maxChangeCellByIter);
  // Each iteration stores three integers in the order layer, row, column; entries 3 to 5 belong to
  // the second iteration, whose sweep is reversed.
  EXPECT_EQ((std::vector<int>{cells[0], cells[1], cells[2]}), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ((std::vector<int>{cells[3], cells[4], cells[5]}), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ((std::vector<int>{cells[6], cells[7], cells[8]}), (std::vector<int>{2, 1, 2}));
}

// Cells of one row that exchange no water change by -RHS / hcof = RHS here. Among changes as
// large the backward pass meets the last column first; a row with no change at all names its
// last active cell. The rows are long enough to be taken four columns at a time with some left
// over, so the ties fall within and across the groups of four and the columns left over.
TEST(SipSolve, RecordsTheLastColumnOfALargestChangeTiedInARow) {
  struct Case {
    std::vector<float> rhs;
    int inactiveCol;  // 0: every cell active
    int col;
    float change;
  };
  // In the first case columns 2, 3 and 6 all change by 3 in size; column 6 is the last, and its
  // change keeps its sign, -3. In the final case the 7 sits in the inactive column 3, so the
  // remaining changes are all 0 and column 9 is named.
  const Case cases[] = {
      {{1, 3, -3, 2, 0.5, -3, 1, 2, 1}, 0, 6, -3.0f},  // across groups and lanes
      {{3, 0, 0, 0, 0, 0, 0, 0, -3}, 0, 9, -3.0f},     // a column left over against a group
      {{0, 0, 0, 3, 0, 0, 0, -3}, 0, 8, -3.0f},        // one lane in two groups
      {{0, 3, 3, 0, 0, 0, 0, 0}, 0, 3, 3.0f},          // neighbouring lanes
      {{5, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 5.0f},    // the largest alone in the first column
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 8, 0.0f},       // no change: the last active cell
      {{0, 0, 7, 0, 0, 0, 0, 0, 0}, 3, 9, 0.0f},       // an inactive cell does not count
  };
  for (const Case& c : cases) {
    const int nc = static_cast<int>(c.rhs.size());
    SCOPED_TRACE(::testing::PrintToString(c.rhs));
    CellSystem s(nc, 1, 1, "sip_row_tie_" + std::to_string(nc));
    for (int j = 1; j <= nc; ++j) {
      s.hcof[s.at(j, 1, 1)] = -1.0f;
      // The equation is -h = RHS, so storing the negated value makes the head move from 0 to
      // exactly the number in the table.
      s.rhs[s.at(j, 1, 1)] = -c.rhs[j - 1];
    }
    if (c.inactiveCol > 0) s.ibound[s.at(c.inactiveCol, 1, 1)] = 0;
    Sip sip;
    prepare(s, sip, "         1         5", "       1.0    1.0E-9         0      0.01         0");
    s.runStep([&] { sipSolve(s.sim, sip); });
    std::span<std::int32_t> cells = s.sim.view(sip.maxChangeCellByIter);
    EXPECT_EQ((std::vector<int>{cells[0], cells[1], cells[2]}), (std::vector<int>{1, 1, c.col}));
    EXPECT_EQ(s.sim.view(sip.maxChangeByIter)[0], c.change);
  }
}

TEST(SipSolve, ClosesOnTheCriterionAndReportsAtTheEndOfTheStep) {
  struct Case {
    const char* name;
    const char* record2;
    int mxiter, stepIndex, numSteps;
    int converged;
    std::string report;
  };
  const std::string header =
      " \n"
      " MAXIMUM HEAD CHANGE FOR EACH ITERATION:\n"
      " \n"
      "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE\n"
      "  LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL\n"
      " ----------------------------------------------------------------------\n";
  // The single cell moves by 0.25 in its first iteration, and a criterion of exactly 0.25 accepts
  // that. With 0.2499 a second iteration is needed, whose change is 0. With acceleration 0.5 the
  // changes halve from 0.125 on and never reach 1e-9 in seven iterations. The table appears at the
  // last step, at a multiple of the interval (step 4 with interval 2) or without convergence, five
  // changes to a line.
  const Case cases[] = {
      {"equal_to_criterion_midway", "       1.0      0.25         0      0.01         0", 5, 2, 5,
       1, "     1 ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1\n"},
      {"last_step_prints_table", "       1.0      0.25         0      0.01         0", 5, 5, 5, 1,
       "     1 ITERATIONS FOR TIME STEP   5 IN STRESS PERIOD  1\n" + header +
           "     0.2500    \n  (  1,  1,  2)\n \n"},
      {"first_step_blank_line", "       1.0      0.25         0      0.01         0", 5, 1, 5, 1,
       " \n     1 ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD  1\n"},
      {"printout_interval", "       1.0      0.25         0      0.01         2", 5, 4, 5, 1,
       "     1 ITERATIONS FOR TIME STEP   4 IN STRESS PERIOD  1\n" + header +
           "     0.2500    \n  (  1,  1,  2)\n \n"},
      {"just_above_criterion", "       1.0    0.2499         0      0.01         0", 5, 2, 5, 1,
       "     2 ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1\n"},
      {"not_converged_two_groups", "       0.5    1.0E-9         0      0.01         0", 7, 2, 5,
       0,
       "     7 ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1\n" + header +
           "     0.1250        0.6250E-01    0.3125E-01    0.1562E-01    0.7812E-02\n"
           "  (  1,  1,  2) (  1,  1,  2) (  1,  1,  2) (  1,  1,  2) (  1,  1,  2)\n"
           "     0.3906E-02    0.1953E-02\n"
           "  (  1,  1,  2) (  1,  1,  2)\n \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sip_close_") + c.name);
    singleCell(s);
    s.sim.stepIndex = c.stepIndex;
    s.sim.numSteps = c.numSteps;
    Sip sip;
    // Nine blanks and one digit fill the ten-column field, so this holds for limits from 1 to 9
    // only.
    prepare(s, sip, "         " + std::to_string(c.mxiter) + "         5", c.record2);
    // The listing already holds the settings written during preparation; its length marks where
    // the report of the step starts.
    const std::string before = s.listing();
    s.runStep([&] { sipSolve(s.sim, sip); });
    EXPECT_EQ(s.sim.converged, c.converged);
    EXPECT_EQ(s.listing().substr(before.size()), c.report);
  }
}

TEST(SipSolve, StopsOnAZeroPivotWithHeadsUnchanged) {
  CellSystem s(4, 1, 1, "sip_pivot");
  s.ibound = {-1, 1, 1, 1};
  // The conductance between columns 3 and 4 stays 0, and so does hcof, so the active cell in
  // column 4 has nothing on its diagonal.
  s.setRight(1, 1, 1, 1.0f);
  s.setRight(2, 1, 1, 1.0f);
  s.head = {1.0, 2.0, 3.0, 4.0};
  Sip sip;
  prepare(s, sip, "        10         5", "       1.0    1.0E-6         0      0.01         0");
  // sipSolve is called without runStep here, so the test has to set the iteration number itself.
  s.sim.iterIndex = 1;
  EXPECT_EQ(stopText([&] { sipSolve(s.sim, sip); }),
            " \n"
            " DIVIDE BY 0 IN SIP AT LAYER  1,  ROW   1,  COLUMN   4\n"
            " THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF\n"
            " THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK\n"
            " FOR THIS SITUATION AT THE INDICATED CELL.");
  // Heads of 2 and 3 in columns 2 and 3 do not satisfy their equations, so they would have moved
  // if changes had been applied before the stop.
  EXPECT_EQ((std::vector<double>(s.heads().begin(), s.heads().end())), s.head);
}

// With several cells left without any conductance, the stop names the first one the sweep
// meets: the forward sweep in the first iteration, the reversed one in the second.
TEST(SipSolve, NamesTheFirstZeroPivotOfTheSweep) {
  using Cell = std::array<int, 3>;  // column, row, layer
  struct Case {
    const char* name;
    int iteration, layers;
    std::vector<Cell> cut;
    const char* cell;
  };
  // In sweep order: (5,1,1) comes before (1,3,1) forward, (2,6,2) before (6,4,2) reversed; in
  // both the other cell is met first by a later row started early. On four layers a cut cell
  // of layer 2 lies in a step whose four rows are swept side by side.
  const std::vector<Cell> pairs = {{5, 1, 1}, {1, 3, 1}, {2, 6, 2}, {6, 4, 2}};
  const Case cases[] = {{"forward", 1, 2, pairs, "AT LAYER  1,  ROW   1,  COLUMN   5"},
                        {"reversed", 2, 2, pairs, "AT LAYER  2,  ROW   6,  COLUMN   2"},
                        {"four_rows_side_by_side", 1, 4, {{3, 4, 2}},
                         "AT LAYER  2,  ROW   4,  COLUMN   3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nl = c.layers;
    CellSystem s(6, 6, nl, std::string("sip_first_pivot_") + c.name);
    for (int k = 1; k <= nl; ++k) {
      for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 6; ++j) {
          if (j < 6) s.setRight(j, i, k, 1.0f);
          if (i < 6) s.setFront(j, i, k, 1.0f);
          if (k < nl) s.setLower(j, i, k, 1.0f);
          s.hcof[s.at(j, i, k)] = -1.0f;
        }
      }
    }
    for (const auto& [j, i, k] : c.cut) s.cutOff(j, i, k);
    Sip sip;
    prepare(s, sip, "        10         5", "       1.0    1.0E-6         0      0.01         0");
    if (c.iteration == 2) {
      // The first iteration would stop already: let it run on a system without the cut cells.
      for (std::size_t n = 0; n < s.hcof.size(); ++n) {
        // cutOff sets hcof to 0 while every other cell has -1, so this test picks out exactly the
        // cut cells. Only IBOUND in the pool changes, not the test's own copy.
        if (s.hcof[n] == 0.0f) s.sim.view(s.sim.arrays.IBOUND)[n] = 0;
      }
      s.sim.iterIndex = 1;
      sipSolve(s.sim, sip);
      // Puts the original IBOUND and heads back, so that the cut cells are active again when the
      // reversed sweep meets them.
      s.load();
    }
    s.sim.iterIndex = c.iteration;
    const std::string text = stopText([&] { sipSolve(s.sim, sip); });
    EXPECT_NE(text.find(c.cell), std::string::npos) << text;
  }
}

// Comparisons with NaN are false, so a plain search for the largest change could pass over such a
// cell and then meet the criterion. The stop must come first and name the cell, the iteration and
// the time step.
TEST(SipSolve, NeverReportsANonFiniteHeadAsConverged) {
  struct Case {
    const char* name;
    float rhs, hcof;
    int iteration;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"nan_rhs", nan, 0.0f, 1},
      {"infinite_rhs", -inf, 0.0f, 1},
      {"nan_hcof", -0.5f, nan, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sip_nan_") + c.name);
    singleCell(s);
    s.rhs[1] = c.rhs;
    s.hcof[1] = c.hcof;
    Sip sip;
    // A criterion so loose that any finite change would pass it.
    prepare(s, sip, "        10         5", "       1.0    1.0E30         0      0.01         0");
    s.sim.stepIndex = 3;
    const std::string text = stopText([&] { s.runStep([&] { sipSolve(s.sim, sip); }); });
    EXPECT_EQ(text,
              " \n"
              " HEAD BECAME NAN OR INFINITE IN SIP AT LAYER  1,  ROW   1,  COLUMN   2\n"
              " AT ITERATION   1 OF TIME STEP   3 IN STRESS PERIOD  1\n"
              " THE SOLUTION HAS DIVERGED: CHECK THE CONDUCTANCES, STORAGE AND STRESSES NEAR "
              "THIS CELL.");
    EXPECT_EQ(s.sim.converged, 0);
  }
}

TEST(SipSeed, AveragesTheSmallestDirectionalSeedOverActiveCells) {
  CellSystem s(3, 1, 2, "sip_seed");
  s.setRight(1, 1, 1, 2.0f);
  s.setRight(2, 1, 1, 4.0f);
  s.setRight(1, 1, 2, 1.0f);
  s.setRight(2, 1, 2, 1.0f);
  s.setLower(1, 1, 1, 0.5f);
  s.setLower(3, 1, 1, 3.0f);
  s.hcof.assign(6, -1.0f);
  s.rhs.assign(6, -1.0f);
  Sip sip;
  prepare(s, sip, "        10         4", "       1.0    1.0E-6         1       0.0         0");
  const SipSeed seed = sipModelSeed(s.sim);
  // The six cells give 0.246740, 0.548311 and 0.313320 in layer 1, and 0.365541, 0.548311 and
  // 0.137078 in layer 2, which average 0.359884. The smallest is column 3 of layer 2: pi^2 / (2 *
  // 3^2) = 0.548311 along the row, divided by 1 + 3 / 1 for its vertical conductance of 3 against
  // 1 in the row.
  EXPECT_NEAR(seed.average, 0.35988373f, 1e-7);
  EXPECT_NEAR(seed.minimum, 0.13707784f, 1e-7);

  // The seed is worked out in the first call of the run only.
  s.sim.iterIndex = 1;
  sipSolve(s.sim, sip);
  s.sim.iterIndex = 2;
  sipSolve(s.sim, sip);
  const std::string text = s.listing();
  const auto at = text.find(" AVERAGE SEED = 0.35988373\n MINIMUM SEED = 0.13707784\n");
  ASSERT_NE(at, std::string::npos) << text;
  // Searching from ten characters on skips the match already found. The equals sign keeps the
  // heading of the parameters, which ends in a colon, from counting as a second one.
  EXPECT_EQ(text.find("AVERAGE SEED =", at + 10), std::string::npos);
  EXPECT_NE(text.find("     4 ITERATION PARAMETERS CALCULATED FROM AVERAGE SEED:\n"),
            std::string::npos);
  std::span<float> params = s.sim.view(sip.iterParams);
  EXPECT_EQ(params[0], 0.0f);
  // The last of the four parameters has exponent 3/3, so it is 1 minus the average seed itself.
  EXPECT_NEAR(params[3], 1.0f - 0.35988373f, 1e-6);
}

}  // namespace
}  // namespace aq
