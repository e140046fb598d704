// The same model solved by the strongly implicit procedure and by conjugate gradients with
// each preconditioner: the heads agree within the closure criteria and the budget closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solvers/pcg.h"
#include "solvers/sip.h"
#include "solvers/solver_fixture.h"

namespace aq {
namespace {

using testing::CellSystem;

constexpr int kCols = 24, kRows = 18, kLayers = 4;
constexpr double kPumping = 120.0;
// The solver records below carry this value as text, 1.0E-5 in the second record of each
// conjugate-gradient case, so a change here has to be made there too.
constexpr double kHeadCriterion = 1e-5;

// Storage is off, so the inflow from the constant heads has to equal the pumping; both tests of
// the budget rely on this.
void buildModel(CellSystem& s) { testing::buildAquifer(s, kCols, kRows, kLayers, kPumping, false); }

// The reference closes on a tenth of the criterion, so the differences are those of the
// conjugate-gradient heads.
std::vector<double> solveWithSip() {
  CellSystem s(kCols, kRows, kLayers, "agree_sip");
  buildModel(s);
  Sip sip;
  testing::prepareSip(s, sip, "       500         5\n       1.0    1.0E-6         1       0.0         0\n");
  s.runStep([&] { sipSolve(s.sim, sip); });
  EXPECT_EQ(s.sim.converged, 1);
  EXPECT_NEAR(s.constantHeadInflow(s.heads()), kPumping, 1e-3 * kPumping);
  // heads() is a view into the pool of the local system, so the values are copied out before that
  // system is destroyed.
  return std::vector<double>(s.heads().begin(), s.heads().end());
}

TEST(SolverAgreement, EveryPreconditionerReachesTheHeadsOfTheImplicitProcedure) {
  const std::vector<double> reference = solveWithSip();
  struct Case {
    const char* name;
    const char* records;
  };
  // The third field of the first record selects the preconditioner. The last case allows a single
  // outer iteration, so one call of pcgSolve has to converge by itself.
  const Case cases[] = {
      {"modified_cholesky",
       "        50        40         1\n    1.0E-5    1.0E-3      0.99         0         0         2         1.0\n"},
      {"polynomial", "        50        60         2\n    1.0E-5    1.0E-3       0.0         0         0         2         1.0\n"},
      {"plain_cholesky", "         1       400         3\n    1.0E-5    1.0E-3       0.0         0         0         2         1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(kCols, kRows, kLayers, std::string("agree_pcg_") + c.name);
    buildModel(s);
    Pcg pcg;
    testing::preparePcg(s, pcg, c.records);
    ::testing::internal::CaptureStdout();
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(s.sim.converged, 1);
    std::span<double> h = s.heads();
    double worst = 0;
    for (std::size_t n = 0; n < reference.size(); ++n) {
      // The inactive corner keeps 999.99 in both solutions and adds nothing here, so every cell
      // can be compared without looking at IBOUND.
      worst = std::max(worst, std::fabs(h[n] - reference[n]));
    }
    // The criterion limits the change within an iteration, not the distance from the solution, so
    // ten times its value is allowed.
    EXPECT_LT(worst, 10 * kHeadCriterion);
    EXPECT_NEAR(s.constantHeadInflow(h), kPumping, 1e-3 * kPumping);
    EXPECT_LT(s.maxResidual(h), 1e-2);
  }
}

// Grids narrower or shorter than the groups of rows the substitutions work on at once, and
// grids of one column or one row: every solver still reaches the exact solution.
TEST(SolverAgreement, NarrowAndFlatGridsReachTheDirectSolution) {
  struct Grid {
    int nc, nr, nl;
  };
  const Grid grids[] = {{1, 9, 2}, {2, 6, 2}, {3, 5, 1}, {7, 1, 3}, {5, 3, 2}};
  const char* solvers[] = {"sip", "pcg1", "pcg2", "pcg3"};
  for (const Grid& g : grids) {
    for (const char* solver : solvers) {
      const std::string name = std::string(solver) + "_" + std::to_string(g.nc) + "x" +
                               std::to_string(g.nr) + "x" + std::to_string(g.nl);
      SCOPED_TRACE(name);
      CellSystem s(g.nc, g.nr, g.nl, "narrow_" + name);
      for (int k = 1; k <= g.nl; ++k) {
        for (int i = 1; i <= g.nr; ++i) {
          for (int j = 1; j <= g.nc; ++j) {
            // The factor takes the values 1.0, 1.3, 1.6 and 1.9. At column 2, row 1, layer 1 the
            // sum is 14 + 3 + 5 = 22, which leaves 2 and gives 1.6.
            const float t = 1.0f + 0.3f * ((j * 7 + i * 3 + k * 5) % 4);
            if (j < g.nc) s.setRight(j, i, k, t);
            if (i < g.nr) s.setFront(j, i, k, 0.8f * t);
            if (k < g.nl) s.setLower(j, i, k, 0.4f * t);
            s.hcof[s.at(j, i, k)] = -0.05f;
            // Together with hcof the first term draws each head towards 10; the second adds
            // between -0.2 and 0.2. At column 2, row 1, layer 1 the remainder is 7 % 5 = 2, so RHS
            // stays at -0.5.
            s.rhs[s.at(j, i, k)] = -0.05f * 10.0f + 0.1f * ((j + 2 * i + 3 * k) % 5 - 2);
          }
        }
      }
      s.ibound[0] = -1;
      s.head[0] = 10.0;
      ::testing::internal::CaptureStdout();
      if (solver[0] == 's') {
        Sip sip;
        testing::prepareSip(s, sip, "       400         5\n       1.0    1.0E-7         1       0.0         0\n");
        s.runStep([&] { sipSolve(s.sim, sip); });
      } else {
        Pcg pcg;
        // The digit at the end of the solver's name, as in pcg2, fills the last column of the
        // third field and so selects the preconditioner.
        testing::preparePcg(s, pcg, std::string("        20        50         ") + solver[3] +
                                        "\n    1.0E-7    1.0E-6       1.0         0         0         2       1.0\n");
        s.runStep([&] { pcgSolve(s.sim, pcg); });
      }
      ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(s.sim.converged, 1);
      const std::vector<double> exact = s.directSolution();
      for (std::size_t n = 0; n < exact.size(); ++n) {
        // The solvers close on head changes of 1e-7, which leaves a wide margin below this
        // tolerance for the error still remaining at closure.
        EXPECT_NEAR(s.heads()[n], exact[n], 1e-4) << "cell " << n;
      }
    }
  }
}

}  // namespace
}  // namespace aq
