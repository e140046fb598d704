#include "solvers/pcg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "solvers/solver_fixture.h"

namespace aq {
namespace {

using testing::CellSystem;
using testing::singleCell;
using testing::stopText;

void prepare(CellSystem& s, Pcg& pcg, const std::string& record1, const std::string& record2) {
  testing::preparePcg(s, pcg, record1 + "\n" + record2 + "\n");
}

std::string record1(int mxiter, int inner, int type) {
  char text[64];
  std::snprintf(text, sizeof text, "%10d%10d%10d", mxiter, inner, type);
  return text;
}

std::string record2(double headCrit, double residCrit, double relax, int boundFlag, int interval,
                    int printMode, double damp) {
  char text[128];
  std::snprintf(text, sizeof text, "%10.3g%10.3g%10.3g%10d%10d%10d%10.3g", headCrit, residCrit,
                relax, boundFlag, interval, printMode, damp);
  return text;
}

// The total of inner iterations from the end-of-step count lines.
int totalInnerIterations(const std::string& listing) {
  const auto at = listing.rfind(" TOTAL ITERATIONS");
  if (at == std::string::npos || at < 6) return -1;
  return std::stoi(listing.substr(at - 6, 6));
}

TEST(PcgInput, ListsTheSettingsWithTheirSubstitutions) {
  CellSystem s(3, 1, 1, "pcg_listing");
  singleCell(s);
  Pcg pcg;
  prepare(s, pcg, record1(6, 1, 2), record2(1e-4, 1e-3, 0.97, 2, 0, 0, 0.0));
  EXPECT_EQ(s.listing(),
            "0PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE, VERSION 2.1, 6/1/95\n"
            " MAXIMUM OF   6 CALLS OF SOLUTION ROUTINE\n"
            " MAXIMUM OF   1 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE\n"
            " MATRIX PRECONDITIONING TYPE :    2\n"
            "      75 ELEMENTS IN X ARRAY ARE USED BY PCG\n"
            "      96 ELEMENTS OF X ARRAY USED OUT OF*******\n"
            "0\n\n\n"
            "                                                         SOLUTION BY THE "
            "CONJUGATE-GRADIENT METHOD\n"
            "                                                         "
            "-------------------------------------------\n"
            "0                                      MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =        6\n"
            "                                           MAXIMUM ITERATIONS PER CALL TO PCG =        1\n"
            "                                                  MATRIX PRECONDITIONING TYPE =        2\n"
            "                                                           THE MATRIX WILL BE SCALED\n"
            "                           RELAXATION FACTOR (ONLY USED WITH PRECOND. TYPE 1) =    "
            "0.97000E+00\n"
            "                    PARAMETER OF POLYMOMIAL PRECOND. = 2 (2) OR IS CALCULATED :        2\n"
            "                                            HEAD CHANGE CRITERION FOR CLOSURE =    "
            "0.10000E-03\n"
            "                                        RESIDUAL CHANGE CRITERION FOR CLOSURE =    "
            "0.10000E-02\n"
            "                               PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =      999\n"
            "                        PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =        0\n"
            "                                                            DAMPING PARAMETER =    "
            "0.10000E+01\n");
}

TEST(PcgInput, ReservesTheFactorDiagonalOrTheScaledCopyAsThePreconditionerNeeds) {
  struct Case {
    int type;
    const char* used;
    bool scaledLine;
  };
  // 3 cells, MXITER 4, 5 inner iterations: 9 * 4 * 5 = 180 record cells; three vectors and
  // the factor diagonal, or three vectors and the scaled copy of two conductances, the
  // diagonal and the residual (one layer: no vertical conductances).
  const Case cases[] = {{1, "     192 ELEMENTS IN X ARRAY ARE USED BY PCG\n", false},
                        {2, "     201 ELEMENTS IN X ARRAY ARE USED BY PCG\n", true},
                        {3, "     192 ELEMENTS IN X ARRAY ARE USED BY PCG\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CellSystem s(3, 1, 1, "pcg_pool_" + std::to_string(c.type));
    singleCell(s);
    Pcg pcg;
    prepare(s, pcg, record1(4, 5, c.type), record2(1e-4, 1e-3, 1.0, 0, 0, 0, 1.0));
    const std::string text = s.listing();
    EXPECT_NE(text.find(c.used), std::string::npos) << text;
    EXPECT_EQ(text.find("THE MATRIX WILL BE SCALED") != std::string::npos, c.scaledLine);
  }
}

TEST(PcgInput, RejectsSettingsItCannotWorkWith) {
  struct Case {
    const char* name;
    std::string records;
    const char* expected;
  };
  const Case cases[] = {
      {"no_calls", record1(0, 5, 1) + "\n", "MXITER = 0"},
      {"no_inner_iterations", record1(5, 0, 1) + "\n", "MAXIMUM INNER ITERATIONS = 0"},
      {"missing_record", record1(5, 5, 1) + "\n", "UNIT 23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("pcg_reject_") + c.name);
    singleCell(s);
    Pcg pcg;
    const std::string text = stopText([&] { testing::preparePcg(s, pcg, c.records); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find("UNIT 23"), std::string::npos) << text;
  }
}

// A heterogeneous three-dimensional aquifer with a pumping well and a constant-head edge:
// every preconditioner, with one call or many, closes on the exact solution and its budget.
TEST(PcgSolve, ReachesTheDirectSolutionWithEveryPreconditioner) {
  struct Case {
    const char* name;
    int mxiter, inner, type, boundFlag;
    double relax, damp;
    bool storage;
  };
  const Case cases[] = {
      {"modified_cholesky_one_call", 1, 300, 1, 0, 0.97, 1.0, false},
      {"modified_cholesky_calls", 60, 20, 1, 0, 1.0, 1.0, false},
      {"polynomial_computed_bound", 1, 300, 2, 0, 1.0, 1.0, false},
      {"polynomial_fixed_bound_calls", 60, 25, 2, 2, 1.0, 1.0, false},
      {"plain_cholesky", 1, 300, 3, 0, 0.5, 1.0, false},
      {"plain_cholesky_damped", 200, 30, 3, 0, 1.0, 0.5, false},
      {"modified_cholesky_storage", 60, 20, 1, 0, 1.0, 1.0, true},
      {"polynomial_storage", 60, 25, 2, 0, 1.0, 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nc = 8, nr = 6, nl = 3;
    CellSystem s(nc, nr, nl, std::string("pcg_direct_") + c.name);
    testing::buildAquifer(s, nc, nr, nl, 50.0, c.storage);
    Pcg pcg;
    prepare(s, pcg, record1(c.mxiter, c.inner, c.type),
            record2(1e-6, 1e-4, c.relax, c.boundFlag, 0, 2, c.damp));
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    ASSERT_EQ(s.sim.converged, 1);
    if (c.type != 1) {
      EXPECT_EQ(pcg.relaxFactor, 1.0f);
    }
    const std::vector<double> exact = s.directSolution();
    std::span<double> h = s.heads();
    for (std::size_t n = 0; n < exact.size(); ++n) {
      if (s.ibound[n] > 0) {
        EXPECT_NEAR(h[n], exact[n], 1e-4) << "cell " << n;
      } else {
        EXPECT_EQ(h[n], s.head[n]) << "cell " << n;
      }
    }
    EXPECT_LT(s.maxResidual(h), 1e-3);
    if (!c.storage) {
      EXPECT_NEAR(s.constantHeadInflow(h), 50.0, 1e-3);
    }
    // The conductances are exactly as the model gave them: the scaling works on a copy.
    std::span<float> right = s.sim.view(s.sim.arrays.condRight);
    for (std::size_t n = 0; n < right.size(); ++n) {
      EXPECT_EQ(right[n], s.condRight[n]) << "cell " << n;
    }
  }
}

// A heterogeneous three-layer aquifer with storage between a high and a low constant-head
// edge, conductances from 1 to 1000 drawn from `seed`, and a few wells.
void randomAquifer(CellSystem& s, unsigned seed, int nc, int nr, int nl) {
  std::uint32_t state = seed * 2654435761u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  auto conductance = [&] {
    const double u = next();
    return static_cast<float>(1.0 + 999.0 * u * u * u);
  };
  for (int k = 1; k <= nl; ++k) {
    for (int i = 1; i <= nr; ++i) {
      for (int j = 1; j <= nc; ++j) {
        const std::size_t n = s.at(j, i, k);
        if (j < nc) s.setRight(j, i, k, conductance());
        if (i < nr) s.setFront(j, i, k, conductance());
        if (k < nl) s.setLower(j, i, k, 0.01f * conductance());
        s.head[n] = 100.0;
        if (j == 1 && k == 1) s.ibound[n] = -1, s.head[n] = 200.0 + 5 * next();
        if (j == nc && k == 1) s.ibound[n] = -1, s.head[n] = 5 * next();
        s.hcof[n] = -0.1f;
        s.rhs[n] = -0.1f * 100.0f;
        if (next() < 0.1) s.rhs[n] += static_cast<float>(200.0 * (next() - 0.7));
      }
    }
  }
}

// Conductances kept for the whole run (as the flow package keeps those of confined layers)
// must not be worn down by the scaling of the polynomial preconditioner: call after call, the
// conductances, hcof and RHS stay exactly as the packages left them. On these models, with
// a tight residual criterion, the rounding of the conductances at every call used to keep the
// residual at the start of a call above the criterion, and the step never closed.
TEST(PcgSolve, PolynomialCallsLeaveTheModelsEquationsAsTheyWere) {
  for (unsigned seed : {6u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const int nc = 9, nr = 7, nl = 3;
    CellSystem s(nc, nr, nl, "pcg_unworn_" + std::to_string(seed));
    randomAquifer(s, seed, nc, nr, nl);
    Pcg pcg;
    prepare(s, pcg, record1(50, 30, 2), record2(1e-4, 1e-5, 1.0, 0, 0, 2, 1.0));
    const BasicArrays& a = s.sim.arrays;
    auto same = [&](const PoolArray<float>& array, const std::vector<float>& want) {
      const std::span<const float> got = s.sim.view(array);
      return got.size() == want.size() &&
             std::memcmp(got.data(), want.data(), want.size() * sizeof(float)) == 0;
    };
    int calls = 0;
    auto solve = [&] {
      ::testing::internal::CaptureStdout();  // the console lines
      pcgSolve(s.sim, pcg);
      ::testing::internal::GetCapturedStdout();
      ++calls;
      EXPECT_TRUE(same(a.condRight, s.condRight)) << "call " << calls;
      EXPECT_TRUE(same(a.condFront, s.condFront)) << "call " << calls;
      EXPECT_TRUE(same(a.condLower, s.condLower)) << "call " << calls;
      EXPECT_TRUE(same(a.hcof, s.hcof)) << "call " << calls;
      EXPECT_TRUE(same(a.RHS, s.rhs)) << "call " << calls;
    };
    const int first = s.runStep(solve);
    ASSERT_EQ(s.sim.converged, 1) << "calls " << first;
    EXPECT_LE(first, 12);
    // Later steps of the same system close at once.
    for (int step = 2; step <= 10; ++step) {
      EXPECT_EQ(s.runStep(solve), 1) << "step " << step;
    }
    EXPECT_LT(s.maxResidual(s.heads()), 1e-5);
  }
}

TEST(PcgSolve, ClosesOnTheFirstInnerIterationOfACallOrAnyWithOneCall) {
  struct Case {
    const char* name;
    int mxiter, inner;
  };
  const Case cases[] = {{"many_calls", 50, 10}, {"one_call", 1, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(8, 6, 3, std::string("pcg_closure_") + c.name);
    testing::buildAquifer(s, 8, 6, 3, 50.0, false);
    Pcg pcg;
    prepare(s, pcg, record1(c.mxiter, c.inner, 1), record2(1e-5, 1e-3, 1.0, 0, 0, 1, 1.0));
    const int calls = s.runStep([&] { pcgSolve(s.sim, pcg); });
    ASSERT_EQ(s.sim.converged, 1);
    const int total = totalInnerIterations(s.listing());
    ASSERT_GT(total, 1);
    std::span<std::int32_t> first = s.sim.view(pcg.firstInnerFlag);
    int callsSeen = 0;
    for (int m = 0; m < total; ++m) callsSeen += first[m];
    EXPECT_EQ(callsSeen, calls);
    EXPECT_EQ(first[0], 1);
    if (c.mxiter > 1) {
      // The converging call is a single inner iteration.
      EXPECT_GT(calls, 1);
      EXPECT_EQ(first[total - 1], 1);
    } else {
      EXPECT_EQ(first[total - 1], 0);
    }
    std::span<float> change = s.sim.view(pcg.maxChangeByIter);
    std::span<float> resid = s.sim.view(pcg.maxResidByIter);
    EXPECT_LE(std::fabs(change[total - 1]), 1e-5f);
    EXPECT_LE(std::fabs(resid[total - 1]), 1e-3f);
    if (c.mxiter > 1) {
      EXPECT_GT(std::fabs(change[total - 2]) + std::fabs(resid[total - 2]), 0.0f);
    }
  }
}

// The single cell with half-damped steps and one inner iteration per call: each call halves
// the distance to the solution, so every recorded change and residual is a binary fraction.
TEST(PcgSolve, ReportsTheStepUnderEveryPrintMode) {
  const std::string counts =
      "     6 CALLS TO PCG ROUTINE FOR TIME STEP   1 IN STRESS PERIOD  1\n"
      "     6 TOTAL ITERATIONS\n";
  const std::string tables =
      "0MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n"
      "0    HEAD CHANGE  LAYER,ROW,COL    HEAD CHANGE  LAYER,ROW,COL    HEAD CHANGE  "
      "LAYER,ROW,COL    HEAD CHANGE  LAYER,ROW,COL\n " +
      std::string(120, '-') +
      "\n"
      "   1   0.2500     (  1,  1,  2)  1   0.1250     (  1,  1,  2)  1   0.6250E-01 (  1,  1,  "
      "2)  1   0.3125E-01 (  1,  1,  2)\n"
      "   1   0.1562E-01 (  1,  1,  2)  1   0.7812E-02 (  1,  1,  2)  \n"
      "0\n"
      "0MAXIMUM RESIDUAL FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n"
      "0     RESIDUAL    LAYER,ROW,COL     RESIDUAL    LAYER,ROW,COL     RESIDUAL    "
      "LAYER,ROW,COL     RESIDUAL    LAYER,ROW,COL\n " +
      std::string(120, '-') +
      "\n"
      "   1  -0.2500     (  1,  1,  2)  1  -0.1250     (  1,  1,  2)  1  -0.6250E-01 (  1,  1,  "
      "2)  1  -0.3125E-01 (  1,  1,  2)\n"
      "   1  -0.1562E-01 (  1,  1,  2)  1  -0.7812E-02 (  1,  1,  2)  \n"
      "0\n";
  struct Case {
    int printMode;
    std::string report;
  };
  // A negative mode limits nothing: only 1 drops the tables and only more than 1 the counts.
  const Case cases[] = {{0, "0\n" + counts + tables},
                        {1, "0\n" + counts},
                        {2, ""},
                        {-1, "0\n" + counts + tables}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printMode);
    CellSystem s(3, 1, 1, "pcg_report_" + std::to_string(c.printMode));
    singleCell(s);
    Pcg pcg;
    prepare(s, pcg, record1(6, 1, 1), record2(1e-9, 1e-9, 1.0, 0, 0, c.printMode, 0.5));
    const std::string before = s.listing();
    ::testing::internal::CaptureStdout();
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    s.sim.units.at(0).flush();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.sim.converged, 0);
    EXPECT_EQ(s.listing().substr(before.size()), c.report);
    EXPECT_EQ(pcg.innerIterTotal, 0);
    EXPECT_EQ(console,
              "Outer Iter  1 Inner Iter  1: Max DH=  0.250     Max Flow Residual= -0.250    \n"
              "Outer Iter  2 Inner Iter  1: Max DH=  0.125     Max Flow Residual= -0.125    \n"
              "Outer Iter  3 Inner Iter  1: Max DH=  0.625E-01 Max Flow Residual= -0.625E-01\n"
              "Outer Iter  4 Inner Iter  1: Max DH=  0.312E-01 Max Flow Residual= -0.312E-01\n"
              "Outer Iter  5 Inner Iter  1: Max DH=  0.156E-01 Max Flow Residual= -0.156E-01\n"
              "Outer Iter  6 Inner Iter  1: Max DH=  0.781E-02 Max Flow Residual= -0.781E-02\n");
  }
}

TEST(PcgSolve, BeginsThePolynomialTablesWithItsBound) {
  struct Case {
    int boundFlag;
    const char* line;
  };
  // Scaled, the cell's two conductances of 1 become 1/sqrt(2): a row sum of 1 + sqrt(2).
  const Case cases[] = {{2, "0B OF THE POLYNOMIAL PRECONDITIONING METHOD:   0.2000E+01\n"},
                        {0, "0B OF THE POLYNOMIAL PRECONDITIONING METHOD:   0.2414E+01\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boundFlag);
    CellSystem s(3, 1, 1, "pcg_bound_" + std::to_string(c.boundFlag));
    singleCell(s);
    Pcg pcg;
    prepare(s, pcg, record1(5, 10, 2), record2(1e-6, 1e-6, 1.0, c.boundFlag, 0, 0, 1.0));
    const std::string before = s.listing();
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    ASSERT_EQ(s.sim.converged, 1);
    const std::string report = s.listing().substr(before.size());
    const auto countsEnd = report.find(" TOTAL ITERATIONS\n");
    ASSERT_NE(countsEnd, std::string::npos);
    EXPECT_EQ(report.substr(countsEnd + 18, std::string(c.line).size()), c.line);
    EXPECT_NEAR(s.heads()[1], 0.25, 1e-6);
    EXPECT_EQ(s.heads()[0], 0.0);
  }
}

// A cell left without a conductance would stop the strongly implicit procedure with a zero
// pivot; here it drops out for good. An inactive cell whose conductance the flow package left
// in place takes no part either.
TEST(PcgSolve, DropsIsolatedAndInactiveCells) {
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    CellSystem s(5, 2, 1, "pcg_isolated_" + std::to_string(type));
    for (int j = 1; j <= 4; ++j) s.setRight(j, 1, 1, 2.0f);
    s.ibound[s.at(1, 1, 1)] = -1;
    s.head[s.at(1, 1, 1)] = 10.0;
    s.rhs[s.at(4, 1, 1)] = 3.0f;
    s.setFront(5, 1, 1, 1.5f);  // toward an inactive cell
    s.ibound[s.at(5, 2, 1)] = 0;
    s.head[s.at(5, 2, 1)] = 999.0;
    s.ibound[s.at(3, 2, 1)] = -1;  // a constant head with no conductance
    s.head[s.at(3, 2, 1)] = 7.0;
    // cells (1..2, 2) and (4, 2) are active with no conductance at all
    Pcg pcg;
    prepare(s, pcg, record1(20, 50, type), record2(1e-6, 1e-5, 1.0, 0, 0, 2, 1.0));
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    ASSERT_EQ(s.sim.converged, 1);
    std::span<std::int32_t> ib = s.iboundNow();
    for (int j : {1, 2, 3, 4, 5}) EXPECT_EQ(ib[s.at(j, 2, 1)], 0) << "column " << j;
    EXPECT_EQ(ib[s.at(1, 1, 1)], -1);
    EXPECT_EQ(s.sim.view(s.sim.arrays.condFront)[s.at(5, 1, 1)], 0.0f);
    // The expected heads: the row alone, with the flow package's conductance removed.
    s.setFront(5, 1, 1, 0.0f);
    for (int j = 1; j <= 5; ++j) s.ibound[s.at(j, 2, 1)] = 0;
    const std::vector<double> exact = s.directSolution();
    for (int j = 1; j <= 5; ++j) EXPECT_NEAR(s.heads()[s.at(j, 1, 1)], exact[s.at(j, 1, 1)], 1e-4);
    EXPECT_EQ(s.heads()[s.at(3, 2, 1)], 7.0);
  }
}

TEST(PcgSolve, StopsWhenTheFactorKeepsChangingSign) {
  CellSystem s(3, 1, 1, "pcg_sign");
  s.ibound = {1, 1, -1};
  s.setRight(1, 1, 1, 1.0f);
  s.setRight(2, 1, 1, 1.0f);
  s.hcof[0] = 10.0f;  // a diagonal of the wrong sign
  Pcg pcg;
  prepare(s, pcg, record1(5, 10, 3), record2(1e-6, 1e-6, 1.0, 0, 0, 0, 1.0));
  s.sim.iterIndex = 1;
  EXPECT_EQ(stopText([&] { pcgSolve(s.sim, pcg); }),
            " MATRIX IS SEVERELY NON-DAGONALLY DOMINANT.  CHECK INPUT FILES.  STOP EXECUTION");
  EXPECT_GT(pcg.diagShift, 0.5);
  EXPECT_LT(pcg.diagShift, 0.6);
}

// Two cells with no outlet: the factor's second diagonal comes out exactly 0 and one raise of
// the diagonal makes it usable.
TEST(PcgSolve, RaisesTheDiagonalOfASingularFactorOnce) {
  CellSystem s(2, 1, 1, "pcg_singular");
  s.setRight(1, 1, 1, 1.0f);
  s.rhs = {1.0f, -1.0f};
  Pcg pcg;
  prepare(s, pcg, record1(5, 1, 3), record2(1e-6, 1e-6, 1.0, 0, 0, 2, 1.0));
  s.sim.iterIndex = 1;
  pcgSolve(s.sim, pcg);
  EXPECT_DOUBLE_EQ(pcg.diagShift, 0.001);
  // The package keeps the reciprocal of the factor diagonal.
  std::span<float> chol = s.sim.view(pcg.cholDiag);
  EXPECT_FLOAT_EQ(1.0f / chol[0], -1.001f);
  EXPECT_LT(chol[1], 0.0f);
}

// Heads that already satisfy the equations leave nothing to do: the step converges even with
// a single call, where a zero curvature otherwise means failure.
TEST(PcgSolve, ConvergesAtOnceOnASolvedSystem) {
  for (int mxiter : {1, 4}) {
    for (int type : {1, 2}) {
      SCOPED_TRACE(std::to_string(mxiter) + " calls, type " + std::to_string(type));
      CellSystem s(3, 1, 1, "pcg_solved_" + std::to_string(mxiter) + std::to_string(type));
      singleCell(s);
      s.head[1] = 0.25;
      Pcg pcg;
      prepare(s, pcg, record1(mxiter, 10, type), record2(1e-6, 1e-6, 1.0, 0, 0, 2, 1.0));
      EXPECT_EQ(s.runStep([&] { pcgSolve(s.sim, pcg); }), 1);
      EXPECT_EQ(s.sim.converged, 1);
      EXPECT_DOUBLE_EQ(s.heads()[1], 0.25);
    }
  }
}

TEST(PcgSolve, NeverReportsANonFiniteHeadAsConverged) {
  struct Case {
    const char* name;
    int type;
    float rhs;
  };
  const Case cases[] = {{"cholesky_nan", 1, std::numeric_limits<float>::quiet_NaN()},
                        {"polynomial_infinite", 2, std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(3, 1, 1, std::string("pcg_nan_") + c.name);
    singleCell(s);
    s.rhs[1] = c.rhs;
    Pcg pcg;
    prepare(s, pcg, record1(5, 10, c.type), record2(1e30, 1e30, 1.0, 0, 0, 2, 1.0));
    const std::string text = stopText([&] { s.runStep([&] { pcgSolve(s.sim, pcg); }); });
    EXPECT_EQ(text,
              " \n"
              " HEAD OR RESIDUAL BECAME NAN OR INFINITE IN PCG AT LAYER  1,  ROW   1,  COLUMN   2\n"
              " AT INNER ITERATION   1 OF OUTER ITERATION   1 OF TIME STEP   1 IN STRESS PERIOD  1\n"
              " THE SOLUTION HAS DIVERGED: CHECK THE CONDUCTANCES, STORAGE AND STRESSES NEAR "
              "THIS CELL.");
    EXPECT_EQ(s.sim.converged, 0);
  }
}

TEST(PcgSolve, StopsWhenTheScaledDiagonalIsNotNegative) {
  CellSystem s(3, 1, 1, "pcg_not_scalable");
  singleCell(s);
  s.hcof[1] = 2.0f;  // hcof - sum of conductances = 0
  Pcg pcg;
  prepare(s, pcg, record1(5, 10, 2), record2(1e-6, 1e-6, 1.0, 0, 0, 2, 1.0));
  s.sim.iterIndex = 1;
  const std::string text = stopText([&] { pcgSolve(s.sim, pcg); });
  EXPECT_NE(text.find("NOT NEGATIVE AT LAYER  1,  ROW   1,  COLUMN   2"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace aq
