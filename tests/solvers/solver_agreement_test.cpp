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
constexpr double kHeadCriterion = 1e-5;

void buildModel(CellSystem& s) { testing::buildAquifer(s, kCols, kRows, kLayers, kPumping, false); }

// The reference closes on a tenth of the criterion, so the differences are those of the
// conjugate-gradient heads.
std::vector<double> solveWithSip() {
  CellSystem s(kCols, kRows, kLayers, "agree_sip");
  buildModel(s);
  Sip sip;
  s.input(kSIP, "       500         5\n       1.0    1.0E-6         1       0.0         0\n");
  s.reserveBasic();
  sipAllocate(s.sim, sip);
  s.createPool();
  sipReadPrepare(s.sim, sip);
  s.runStep([&] { sipSolve(s.sim, sip); });
  EXPECT_EQ(s.sim.converged, 1);
  EXPECT_NEAR(s.constantHeadInflow(s.heads()), kPumping, 1e-3 * kPumping);
  return std::vector<double>(s.heads().begin(), s.heads().end());
}

TEST(SolverAgreement, EveryPreconditionerReachesTheHeadsOfTheImplicitProcedure) {
  const std::vector<double> reference = solveWithSip();
  struct Case {
    const char* name;
    const char* records;
  };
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
    s.input(kPCG, c.records);
    s.reserveBasic();
    pcgAllocate(s.sim, pcg);
    s.createPool();
    pcgReadPrepare(s.sim, pcg);
    ::testing::internal::CaptureStdout();
    s.runStep([&] { pcgSolve(s.sim, pcg); });
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(s.sim.converged, 1);
    std::span<double> h = s.heads();
    double worst = 0;
    for (std::size_t n = 0; n < reference.size(); ++n) {
      worst = std::max(worst, std::fabs(h[n] - reference[n]));
    }
    EXPECT_LT(worst, 10 * kHeadCriterion);
    EXPECT_NEAR(s.constantHeadInflow(h), kPumping, 1e-3 * kPumping);
    EXPECT_LT(s.maxResidual(h), 1e-2);
  }
}

}  // namespace
}  // namespace aq
