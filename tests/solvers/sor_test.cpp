/*
 * Checks the slice-successive overrelaxation solver at three depths: reading its two input
 * records, solving whole grids through sorSolve, and eliminating a single banded slice through
 * sorSolveSlice. The grid tests fill a CellSystem, read the settings with prepare, and then either
 * let runStep drive the iterations or set iterIndex and call sorSolve once. Results are held
 * against a direct solution, hand-worked numbers or exact listing text. The settings have to be
 * read before a solve, because that step fills the Sor object sorSolve works with.
 */
#include "solvers/sor.h"

#include <gtest/gtest.h>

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

// Joins the two records into one input text, a newline after each. Tests that need a missing or
// malformed record call prepareSor themselves.
void prepare(CellSystem& s, Sor& sor, const std::string& record1, const std::string& record2) {
  testing::prepareSor(s, sor, record1 + "\n" + record2 + "\n");
}

TEST(SorInput, ListsTheSettings) {
  CellSystem s(3, 1, 1, "sor_listing");
  singleCell(s);
  Sor sor;
  // The acceleration 0.0 and the interval 0 are replaced on reading, so the listing below shows
  // 1.0000 and 999.
  prepare(s, sor, "        50", "       0.0     0.001         0");
  EXPECT_EQ(s.listing(),
            " \n"
            " SOR5 -- SLICE-SUCCESSIVE OVERRELAXATION SOLUTION PACKAGE\n"
            "                    VERSION 5, 9/1/93 INPUT READ FROM UNIT 21\n"
            "    50 ITERATIONS ALLOWED FOR SOR CLOSURE\n"
            "        212 ELEMENTS IN X ARRAY ARE USED BY SOR\n"
            "        233 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
            " \n\n\n"
            "          SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION\n"
            "          -------------------------------------------\n"
            " MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =       50\n"
            "                 ACCELERATION PARAMETER =     1.0000    \n"
            "      HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"
            "      SOR HEAD CHANGE PRINTOUT INTERVAL =      999\n");
}

// An acceleration of zero, negative zero included, becomes 1, and an interval of 0 or below
// becomes 999; other values are kept as read.
TEST(SorInput, ReadsBothFormsAndSubstitutesDefaults) {
  struct Case {
    const char* name;
    int freeFormat;
    const char* record1;
    const char* record2;
    int mxiter;
    float accel, criterion;
    int interval;
  };
  const Case cases[] = {
      {"fixed", 0, "        20", "       1.2    1.0E-4         3", 20, 1.2f, 1e-4f, 3},
      {"fixed_zero_accel", 0, "         7", "       0.0     0.001        -2", 7, 1.0f, 0.001f, 999},
      {"free_negative_zero", 1, "9", "-0.0, 1e-3, 0", 9, 1.0f, 0.001f, 999},
      {"free_overrelaxed", 1, " 12 ", "1.8 0.5E-2 5", 12, 1.8f, 0.005f, 5},
      {"free_beyond_two_is_kept", 1, "3", "2.5,1e-3,1", 3, 2.5f, 0.001f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sor_forms_") + c.name);
    // The form has to be set before prepare, which does the reading.
    s.sim.freeFormat = c.freeFormat;
    singleCell(s);
    Sor sor;
    prepare(s, sor, c.record1, c.record2);
    EXPECT_EQ(s.sim.MXITER, c.mxiter);
    // The comparison is exact: 0.5E-2 in a record has to give the same float as the literal 0.005f
    // in the table.
    EXPECT_EQ(sor.accelParam, c.accel);
    EXPECT_EQ(sor.headCloseCrit, c.criterion);
    EXPECT_EQ(sor.changePrintInterval, c.interval);
  }
}

TEST(SorInput, RejectsRecordsItCannotRead) {
  struct Case {
    const char* name;
    int freeFormat;
    const char* records;
    const char* expected;
  };
  const Case cases[] = {
      {"no_iterations", 0, "         0\n", "SOR INPUT ERROR ON UNIT 21"},
      {"negative_iterations", 1, "-4\n", "MXITER = -4 -- IT MUST BE AT LEAST 1"},
      {"missing_record", 0, "        10\n", "WHILE READING SOR RECORD 2"},
      {"empty_file", 1, "", "WHILE READING SOR RECORD 1"},
      {"word_for_a_number", 1, "10\n1.0 tight 5\n", "\"tight\" IS NOT A REAL NUMBER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sor_reject_") + c.name);
    s.sim.freeFormat = c.freeFormat;
    singleCell(s);
    Sor sor;
    // The records go in unchanged, because some cases depend on the input ending early, which
    // prepare's fixed pair of records could not express.
    const std::string text = stopText([&] { testing::prepareSor(s, sor, c.records); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // Whatever the cause, the message has to name the input unit too, so that a user can find the
    // file.
    EXPECT_NE(text.find("UNIT 21"), std::string::npos) << text;
  }
}

// Heads after a full time step against the exact solution of the same equations; a slice
// that is the whole grid (one row) is solved exactly by the first sweep.
TEST(SorSolve, ReachesTheDirectSolution) {
  struct Case {
    const char* name;
    int nc, nr, nl;
    const char* record2;
    double pumping;
    bool storage;
    // Upper bound on the sweeps: a change that slows convergence fails here even if the heads
    // still come out right.
    int mostIterations;
  };
  const Case cases[] = {
      {"one_row_section", 7, 1, 4, "       1.0    1.0E-4         0", 25.0, false, 2},
      // Each row holds its constant head at one end only: the slices converge slowly unless
      // over-relaxed.
      {"one_layer_overrelaxed", 9, 6, 1, "       1.6    1.0E-6         0", 40.0, false, 60},
      {"aquifer_with_storage", 8, 6, 3, "       1.0    1.0E-6         0", 50.0, true, 250},
      {"aquifer_overrelaxed", 8, 6, 3, "       1.5    1.0E-6         0", 50.0, false, 80},
      {"one_column_overrelaxed", 1, 9, 2, "       1.8    1.0E-6         0", 5.0, true, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(c.nc, c.nr, c.nl, std::string("sor_direct_") + c.name);
    if (c.nc == 1) {
      testing::oneColumn(s, c.nr, c.nl, 0.01f);
    } else {
      testing::buildAquifer(s, c.nc, c.nr, c.nl, c.pumping, c.storage);
    }
    Sor sor;
    prepare(s, sor, "       400", c.record2);
    const int iterations = s.runStep([&] { sorSolve(s.sim, sor); });
    // Stops this test at once without convergence, since comparing unfinished heads would only add
    // noise; the listing is shown as the explanation.
    ASSERT_EQ(s.sim.converged, 1) << s.listing();
    EXPECT_LE(iterations, c.mostIterations);
    const std::vector<double> exact = s.directSolution();
    std::span<double> h = s.heads();
    for (std::size_t n = 0; n < exact.size(); ++n) {
      // The tolerance is much wider than the closure criterion, because a small change in the last
      // sweep does not mean an equally small distance from the solution.
      EXPECT_NEAR(h[n], exact[n], 1e-3) << "cell " << n;
      // Cells that are not variable-head must keep their starting head bit for bit, hence the
      // exact comparison with s.head.
      if (s.ibound[n] <= 0) {
        EXPECT_EQ(h[n], s.head[n]) << "cell " << n;
      }
    }
  }
}

// Rows are swept in order and each slice sees the heads that the rows before it got in the
// same sweep: one column of two rows, each cell with hcof -1, joined by a conductance of 1.
TEST(SorSolve, EachRowUsesTheHeadsAlreadyUpdatedInTheSweep) {
  CellSystem s(1, 2, 1, "sor_gauss_seidel");
  // The conductance of 1 joins rows 1 and 2. With hcof -1 it makes both diagonals -1 - 1 = -2.
  s.setFront(1, 1, 1, 1.0f);
  s.hcof = {-1.0f, -1.0f};
  s.rhs = {-2.0f, -4.0f};
  Sor sor;
  prepare(s, sor, "        10", "       1.0    1.0E-9         0");
  // sorSolve is called directly for a single sweep, so the iteration number that runStep would
  // otherwise manage is set by hand.
  s.sim.iterIndex = 1;
  sorSolve(s.sim, sor);
  // Row 1: (-2) h1 = -2 - 0 gives 1; row 2: (-2) h2 = -4 - 1 gives 2.5.
  EXPECT_EQ(s.heads()[0], 1.0);
  // Had row 2 used the old head 0 of row 1, it would give -4 / -2 = 2, so 2.5 proves the order of
  // updating.
  EXPECT_EQ(s.heads()[1], 2.5);
  EXPECT_EQ(s.sim.view(sor.maxChangeByIter)[0], 2.5f);
  // The cell of the largest change is stored as layer, row, column. Row 2 moved by 2.5 and row 1
  // by only 1, so row 2 is named.
  std::span<std::int32_t> cell = s.sim.view(sor.maxChangeCellByIter);
  EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2]}), (std::vector<int>{1, 2, 1}));
}

// Rows without an active cell are passed over, cells that inactive cells separate are still
// numbered one after another, and inactive and constant-head cells keep their heads.
TEST(SorSolve, SkipsEmptyRowsAndNumbersAcrossGaps) {
  CellSystem s(5, 3, 3, "sor_gaps");
  testing::buildAquifer(s, 5, 3, 3, 10.0, true);
  // Makes a cell inactive and gives it the head -7, a value that would stand out if the solver
  // touched it or let it leak into a neighbour.
  auto cutOff = [&](int j, int i, int k) {
    s.ibound[s.at(j, i, k)] = 0;
    s.head[s.at(j, i, k)] = -7.0;
    s.cutOff(j, i, k);
  };
  for (int j = 1; j <= 5; ++j) {
    for (int k = 1; k <= 3; ++k) cutOff(j, 2, k);  // the middle row entirely
  }
  // The slice of row 1 is 5 columns by 3 layers, so column 3 of layer 2 lies in its middle and
  // leaves a gap in the equation numbering there.
  cutOff(3, 1, 2);  // a hole inside the first slice
  cutOff(4, 3, 1);
  Sor sor;
  prepare(s, sor, "       100", "       1.0    1.0E-6         0");
  s.runStep([&] { sorSolve(s.sim, sor); });
  ASSERT_EQ(s.sim.converged, 1);
  const std::vector<double> exact = s.directSolution();
  for (std::size_t n = 0; n < exact.size(); ++n) {
    EXPECT_NEAR(s.heads()[n], exact[n], 1e-3) << "cell " << n;
    if (s.ibound[n] <= 0) {
      EXPECT_EQ(s.heads()[n], s.head[n]) << "cell " << n;
    }
  }
}

// Closure accepts a change equal to the criterion. The table of changes appears at the last step
// of the period, and also when the solver fails to converge, as in step 1 of 5 with interval 2.
// For the factor 1.5, the head first moves 1.5 * 0.25 = 0.375, then 1.5 * (0.25 - 0.375) =
// -0.1875, then 1.5 * (0.25 - 0.1875) = 0.09375.
TEST(SorSolve, ClosesOnTheRelaxedChangeAndReportsAtTheEndOfTheStep) {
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
  const Case cases[] = {
      // The one cell's change is 0.25, then exactly 0: nothing changed, no cell named.
      {"unchanged_heads_name_no_cell", "       1.0    1.0E-9         0", 5, 5, 5, 1,
       "     2 ITERATIONS FOR TIME STEP   5 IN STRESS PERIOD  1\n" + header +
           "     0.2500        0.0000E+00\n  (  1,  1,  2) (  0,  0,  0)\n \n"},
      {"equal_to_criterion", "       1.0      0.25         0", 5, 2, 5, 1,
       "     1 ITERATIONS FOR TIME STEP   2 IN STRESS PERIOD  1\n"},
      // Over-relaxed by 1.5: the changes 0.375, -0.1875, 0.09375 are recorded relaxed.
      {"overrelaxed_not_converged", "       1.5    1.0E-9         2", 3, 1, 5, 0,
       " \n     3 ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD  1\n" + header +
           "     0.3750       -0.1875        0.9375E-01\n"
           "  (  1,  1,  2) (  1,  1,  2) (  1,  1,  2)\n \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("sor_close_") + c.name);
    singleCell(s);
    s.sim.stepIndex = c.stepIndex;
    s.sim.numSteps = c.numSteps;
    Sor sor;
    // Nine blanks and one digit fill the ten-column field, so mxiter has to stay below 10 in this
    // table.
    prepare(s, sor, "         " + std::to_string(c.mxiter), c.record2);
    // Reading the settings has already written to the listing; its length is cut off below so that
    // only the solver's report is compared.
    const std::string before = s.listing();
    s.runStep([&] { sorSolve(s.sim, sor); });
    EXPECT_EQ(s.sim.converged, c.converged);
    EXPECT_EQ(s.listing().substr(before.size()), c.report);
  }
}

TEST(SorSolve, StopsOnAZeroPivotNamingTheCell) {
  CellSystem s(4, 3, 2, "sor_pivot");
  testing::isolatedCellGrid(s);
  Sor sor;
  prepare(s, sor, "        10", "       1.0    1.0E-6         0");
  // One direct call is enough, since the elimination meets the zero pivot in the first sweep.
  s.sim.iterIndex = 1;
  const std::string text = stopText([&] { sorSolve(s.sim, sor); });
  EXPECT_NE(text.find(" DIVIDE BY 0 IN SOR AT LAYER  2,  ROW   2,  COLUMN   3\n"), std::string::npos)
      << text;
}

// Comparisons with NaN are false, so a search for the largest change can miss a NaN head. The
// solver has to stop with a message and leave converged at 0.
TEST(SorSolve, NeverReportsANonFiniteHeadAsConverged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float rhs : {nan, inf}) {
    CellSystem s(3, 1, 1, "sor_nan");
    singleCell(s);
    // Index 1 is column 2, the active cell of this one-row grid.
    s.rhs[1] = rhs;
    Sor sor;
    // With a criterion of 1.0E30 practically any finite change would close, so the stop cannot
    // come from a failure to converge.
    prepare(s, sor, "        10", "       1.0    1.0E30         0");
    const std::string text = stopText([&] { s.runStep([&] { sorSolve(s.sim, sor); }); });
    EXPECT_NE(text.find("HEAD BECAME NAN OR INFINITE IN SOR AT LAYER  1,  ROW   1,  COLUMN   2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(s.sim.converged, 0);
  }
}

// The slice elimination against a plain dense elimination in double precision, on banded
// systems with zero couplings inside the band (which the elimination passes over).
TEST(SorSlice, SolvesABandedSystemAsADenseEliminationDoes) {
  struct Case {
    int n, reach;
  };
  // The first case has a reach longer than the system, so the band row has places for couplings
  // that do not exist.
  for (const Case c : {Case{1, 3}, Case{2, 1}, Case{9, 1}, Case{17, 3}, Case{40, 6}}) {
    SCOPED_TRACE(std::to_string(c.n) + " equations, reach " + std::to_string(c.reach));
    // A band row holds the diagonal at offset 0 and the coupling to equation p + t at offset t,
    // hence reach + 1 values.
    const std::size_t w = static_cast<std::size_t>(c.reach) + 1;
    std::vector<float> band(c.n * w, 0.0f), rhs(c.n);
    std::vector<double> dense(static_cast<std::size_t>(c.n) * c.n, 0.0), b(c.n);
    for (int p = 0; p < c.n; ++p) {
      for (int t = 1; t <= c.reach && p + t < c.n; ++t) {
        // For example, p = 1 and t = 1 give 10 % 5 = 0, a zero coupling inside the band; the
        // others lie between 0.2 and 0.5.
        const float v = (p * 7 + t * 3) % 5 == 0 ? 0.0f : 0.2f + 0.1f * ((p + 2 * t) % 4);
        band[p * w + t] = v;
        // The band stores only the upper half of the symmetric matrix, while the dense copy needs
        // both halves.
        dense[p * c.n + p + t] = dense[(p + t) * c.n + p] = v;
      }
    }
    for (int p = 0; p < c.n; ++p) {
      double off = 0;
      for (int q = 0; q < c.n; ++q) off += q == p ? 0.0 : dense[p * c.n + q];
      // The diagonal exceeds the sum of the row's couplings by at least 0.1, so neither
      // elimination needs row exchanges.
      band[p * w] = static_cast<float>(-off - 0.1 - 0.05 * (p % 3));
      // Takes the rounded float back, so that both methods solve the same system.
      dense[p * c.n + p] = band[p * w];
      rhs[p] = static_cast<float>(1.0 + std::sin(p));
      b[p] = rhs[p];
    }
    for (int p = 0; p < c.n; ++p) {
      for (int r = p + 1; r < c.n; ++r) {
        const double m = dense[r * c.n + p] / dense[p * c.n + p];
        for (int q = p; q < c.n; ++q) dense[r * c.n + q] -= m * dense[p * c.n + q];
        b[r] -= m * b[p];
      }
    }
    for (int p = c.n - 1; p >= 0; --p) {
      for (int q = p + 1; q < c.n; ++q) b[p] -= dense[p * c.n + q] * b[q];
      b[p] /= dense[p * c.n + p];
    }
    // A return of 0 means success, and the solution has then replaced the right-hand side.
    ASSERT_EQ(sorSolveSlice(band.data(), rhs.data(), c.n, c.reach), 0);
    for (int p = 0; p < c.n; ++p) EXPECT_NEAR(rhs[p], b[p], 1e-5 * (1.0 + std::fabs(b[p])));
  }
  // A zero pivot names its equation: the second, once the first has been eliminated.
  std::vector<float> band = {1.0f, 1.0f, 1.0f, 0.0f, 3.0f, 0.0f};
  std::vector<float> rhs = {1.0f, 1.0f, 1.0f};
  // Row 1 has diagonal 1 and coupling 1, so eliminating it leaves 1 - 1 * 1 / 1 = 0 in row 2. The
  // returned number counts equations from 1.
  EXPECT_EQ(sorSolveSlice(band.data(), rhs.data(), 3, 1), 2);
}

}  // namespace
}  // namespace aq
