// The terms of every outer iteration: interblock conductances under the four averaging rules,
// transmissivities of convertible layers, storage and the vertical-flow correction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/bcf_conductance.h"
#include "flow/bcf_model.h"

namespace aq {
namespace {

using testing::BcfModel;
using testing::optionsLine;

TEST(BcfConductance, AveragingRules) {
  // A 2 x 2 layer with DELR 10 and DELC 5: the right face of cell (1,1) joins values t1, t2;
  // its front face joins t1 and the same t2 below it, over a face twice as wide and half as
  // long, with anisotropy 2, so the front conductance is eight times the right one.
  struct Case {
    const char* name;
    int rule;
    float t1, t2, b1, b2;  // cell values and, for the unconfined rule, saturated thicknesses
    double right;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {"harmonic", kHarmonic, 100, 300, 0, 0, 75.0, 1e-4},
      {"arithmetic", kArithmetic, 100, 300, 0, 0, 100.0, 1e-4},
      {"logarithmic", kLogarithmic, 100, 300, 0, 0, 200.0 / std::log(3.0) * 0.5, 1e-3},
      {"unconfined", kUnconfined, 1, 3, 10, 20, 2.0 / std::log(3.0) * 30 * 5 / 20, 1e-4},
      // Ratios within half a percent of 1 use the arithmetic mean, others the logarithmic.
      // Values over 1024 keep the ratios exact in single precision.
      {"log_ratio_1.0039", kLogarithmic, 1024, 1028, 0, 0, 1026.0 * 0.5, 2e-4},
      {"log_ratio_1.0061", kLogarithmic, 1024, 1030.25f, 0, 0,
       6.25 / std::log(1030.25 / 1024) * 0.5, 2e-4},
      {"log_ratio_0.9939", kLogarithmic, 1024, 1017.75f, 0, 0,
       -6.25 / std::log(1017.75 / 1024) * 0.5, 2e-4},
      {"harmonic_zero_neighbour", kHarmonic, 100, 0, 0, 0, 0.0, 0},
      {"arithmetic_zero_neighbour", kArithmetic, 100, 0, 0, 0, 0.0, 0},
      {"logarithmic_zero_neighbour", kLogarithmic, 100, 0, 0, 0, 0.0, 0},
      {"unconfined_zero_neighbour", kUnconfined, 1, 0, 10, 20, 0.0, 0},
      {"harmonic_zero_cell", kHarmonic, 0, 300, 0, 0, 0.0, 0},
      {"logarithmic_zero_cell", kLogarithmic, 0, 300, 0, 0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(1, 2, 2, "cond_rules");
    m.allocate(optionsLine(1, 0) + " 1\n");
    testing::fillArray(m.sim, m.sim.arrays.DELC, 5.0f);
    testing::fillArray(m.sim, m.sim.arrays.DELR, 10.0f);
    m.sim.view(m.bcf.anisotropy)[0] = 2.0f;
    const float t[2][2] = {{c.t1, c.t2}, {c.t2, 7}};
    const float b[2][2] = {{c.b1, c.b2}, {c.b2, 7}};
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 2; ++j) {
        m.front(1, i, j) = t[i - 1][j - 1];
        m.sim.view(m.sim.arrays.BUFF)[m.cell(1, i, j)] = b[i - 1][j - 1];
      }
    }
    layerConductances(m.sim, m.bcf, 1, c.rule);
    EXPECT_NEAR(m.right(1, 1, 1), c.right, c.tolerance);
    EXPECT_NEAR(m.front(1, 1, 1), 8 * c.right, 8 * c.tolerance);
    // The last column has no right face; the last row keeps its cell values.
    EXPECT_EQ(m.right(1, 1, 2), 0.0f);
    EXPECT_EQ(m.front(1, 2, 1), c.t2);
    EXPECT_EQ(m.front(1, 2, 2), 7.0f);
  }
}

TEST(BcfConductance, OneColumnAndOneRowLayers) {
  {
    BcfModel m(1, 3, 1, "cond_one_column");
    m.allocate(optionsLine(1, 0) + " 0\n");
    for (int i = 1; i <= 3; ++i) m.front(1, i, 1) = 4.0f;
    layerConductances(m.sim, m.bcf, 1, kHarmonic);
    EXPECT_FLOAT_EQ(m.front(1, 1, 1), 4.0f);
    EXPECT_FLOAT_EQ(m.front(1, 2, 1), 4.0f);
    EXPECT_EQ(m.right(1, 2, 1), 0.0f);
  }
  {
    BcfModel m(1, 1, 3, "cond_one_row");
    m.allocate(optionsLine(1, 0) + " 0\n");
    for (int j = 1; j <= 3; ++j) m.front(1, 1, j) = 4.0f;
    layerConductances(m.sim, m.bcf, 1, kHarmonic);
    EXPECT_FLOAT_EQ(m.right(1, 1, 1), 4.0f);
    EXPECT_EQ(m.right(1, 1, 3), 0.0f);
    EXPECT_EQ(m.front(1, 1, 2), 4.0f);  // still the transmissivity: there is no front face
  }
}

TEST(BcfFormulate, TransmissivityOfConvertibleLayersFollowsTheHead) {
  // One row, so the layer's condFront slice is left holding each cell's transmissivity.
  struct Case {
    const char* name;
    const char* code;
    double head;
    float t;       // transmissivity, or hydraulic conductivity under unconfined averaging
    float buff;    // saturated thickness kept in BUFF under unconfined averaging
    int ibound;    // after the pass
  };
  const std::vector<Case> cases = {
      {"type1_head_above_bottom", " 1", 15.0, 10.0f, 0.0f, 1},
      {"type3_head_below_top", " 3", 15.0, 10.0f, 0.0f, 1},
      {"type3_head_above_top", " 3", 25.0, 20.0f, 0.0f, 1},
      {"type3_unconfined", "33", 25.0, 2.0f, 10.0f, 1},
      {"type1_unconfined", "31", 14.0, 2.0f, 4.0f, 1},
      {"type3_head_at_bottom_dries", " 3", 10.0, 0.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(1, 1, 1, std::string("formulate_t_") + c.name);
    m.allocate(optionsLine(1, 0, -999.0f) + c.code + "\n");
    m.bottom(1, 1, 1) = 10.0f;
    m.hydCond(1, 1, 1) = 2.0f;
    if (m.bcf.hasTop(1)) m.top(1, 1, 1) = 20.0f;
    m.head(1, 1, 1) = c.head;
    bcfFormulate(m.sim, m.bcf);
    EXPECT_FLOAT_EQ(m.front(1, 1, 1), c.t);
    if (m.bcf.LAYAVG[1] == kUnconfined) {
      EXPECT_FLOAT_EQ(m.buff(1, 1, 1), c.buff);
    }
    EXPECT_EQ(m.ibound(1, 1, 1), c.ibound);
    if (c.ibound == 0) {
      EXPECT_EQ(m.head(1, 1, 1), -999.0);
    }
  }
}

TEST(BcfFormulate, StorageTerms) {
  // One cell, DELT 2, capacities 4 (primary) and 10 (secondary) per unit time of 1, top 10.
  struct Case {
    const char* name;
    const char* code;
    float headOld;
    double head;
    int ibound;
    float rhs, hcof;
  };
  const float p = 4.0f * 0.5f, s = 10.0f * 0.5f;
  const std::vector<Case> cases = {
      {"confined", " 0", 12.0f, 8.0, 1, -p * 12, -p},
      {"top_old_above_new_below", " 2", 12.0f, 8.0, 1, -p * 2 - s * 10, -s},
      {"top_old_at_top_new_above", " 2", 10.0f, 11.0, 1, -s * 0 - p * 10, -p},
      {"top_both_below", " 2", 8.0f, 9.0, 1, s * 2 - s * 10, -s},
      {"constant_head_cell", " 2", 12.0f, 8.0, -1, 0, 0},
      {"inactive_cell", " 0", 12.0f, 8.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(1, 1, 1, std::string("formulate_s_") + c.name);
    m.allocate(optionsLine(0, 0) + c.code + "\n");
    m.sim.DELT = 2.0f;
    m.primary(1, 1, 1) = 4.0f;
    if (m.bcf.hasTop(1)) {
      m.secondary(1, 1, 1) = 10.0f;
      m.top(1, 1, 1) = 10.0f;
    }
    m.headOld(1, 1, 1) = c.headOld;
    m.head(1, 1, 1) = c.head;
    m.ibound(1, 1, 1) = c.ibound;
    bcfFormulate(m.sim, m.bcf);
    EXPECT_FLOAT_EQ(m.rhs(1, 1, 1), c.rhs);
    EXPECT_FLOAT_EQ(m.hcof(1, 1, 1), c.hcof);
  }
}

TEST(BcfFormulate, VerticalFlowCorrectionBelowTheTop) {
  // Two layers of one cell, the lower of type 2 with top 10, vertical conductance 3. Steady
  // state: no storage, only the correction.
  struct Case {
    const char* name;
    double lowerHead;
    int upperIbound, lowerIbound;
    float upperRhs, lowerRhs;
  };
  const std::vector<Case> cases = {
      {"lower_head_below_top", 7.0, 1, 1, -9.0f, 9.0f},
      {"lower_head_at_top", 10.0, 1, 1, 0.0f, 0.0f},
      {"lower_head_above_top", 12.0, 1, 1, 0.0f, 0.0f},
      {"upper_constant_head", 7.0, -1, 1, 0.0f, 9.0f},
      {"lower_constant_head", 7.0, 1, -1, -9.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(2, 1, 1, std::string("formulate_v_") + c.name);
    m.allocate(optionsLine(1, 0) + " 0 2\n");
    m.top(2, 1, 1) = 10.0f;
    m.lower(1, 1, 1) = 3.0f;
    m.head(1, 1, 1) = 20.0;
    m.head(2, 1, 1) = c.lowerHead;
    m.ibound(1, 1, 1) = c.upperIbound;
    m.ibound(2, 1, 1) = c.lowerIbound;
    bcfFormulate(m.sim, m.bcf);
    EXPECT_FLOAT_EQ(m.rhs(1, 1, 1), c.upperRhs);
    EXPECT_FLOAT_EQ(m.rhs(2, 1, 1), c.lowerRhs);
    EXPECT_EQ(m.hcof(1, 1, 1), 0.0f);
    EXPECT_EQ(m.hcof(2, 1, 1), 0.0f);
  }
}

}  // namespace
}  // namespace aq
