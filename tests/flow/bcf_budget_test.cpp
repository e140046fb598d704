// The budget terms of a time step: storage, constant-head flows with their face-by-face split,
// and the face flows written to the cell-by-cell budget file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "flow/bcf_model.h"

namespace aq {
namespace {

using testing::BcfModel;
using testing::optionsLine;

constexpr int kBudgetUnit = 40;

std::vector<testing::BudgetRecord> readBudgetFile(BcfModel& m, const std::string& name) {
  m.sim.units.at(kBudgetUnit).flush();
  return testing::readBudgetRecords(name, static_cast<std::size_t>(m.sim.numCells));
}

TEST(BcfBudget, ConstantHeadFlowsAreSplitFaceByFace) {
  // One row; heads, boundary codes and conductances per cell, column fastest then layer.
  struct Case {
    const char* name;
    int layers, cols;
    const char* codes;
    int chToCh;
    std::vector<double> heads;
    std::vector<int> ibound;
    std::vector<float> right, lower;
    float top;  // of the cells of layer 2 when it has a top
    double in, out;
    std::vector<float> rates;  // BUFF after the stage
  };
  const std::vector<Case> cases = {
      // Receives 5 from the left, gives 3 to the right: 3 in, 5 out, its own rate -2.
      {"between_two_active_cells", 1, 3, " 0", 0, {10, 5, 2}, {1, -1, 1}, {1, 1, 0}, {}, 0,
       3, 5, {0, -2, 0}},
      {"inactive_neighbour", 1, 3, " 0", 0, {10, 5, 2}, {0, -1, 1}, {1, 1, 0}, {}, 0,
       3, 0, {0, 3, 0}},
      {"adjacent_constant_heads_not_counted", 1, 2, " 0", 0, {10, 4}, {-1, -1}, {2, 0}, {}, 0,
       0, 0, {0, 0}},
      {"adjacent_constant_heads_counted", 1, 2, " 0", 1, {10, 4}, {-1, -1}, {2, 0}, {}, 0,
       12, 12, {12, -12}},
      // Above a type-3 cell whose head is below its top: the flow down uses the top.
      {"above_cell_below_its_top", 2, 1, " 0 3", 0, {20, 5}, {-1, 1}, {0, 0}, {2}, 10,
       20, 0, {20, 0}},
      {"above_cell_above_its_top", 2, 1, " 0 3", 0, {20, 15}, {-1, 1}, {0, 0}, {2}, 10,
       10, 0, {10, 0}},
      // A constant-head cell of a layer with a top, its head below that top: the flow up is
      // taken from the top.
      {"below_its_own_top", 2, 1, " 0 2", 0, {20, 5}, {1, -1}, {0, 0}, {2}, 10,
       0, 20, {0, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(c.layers, 1, c.cols, std::string("budget_ch_") + c.name);
    m.allocate(optionsLine(1, 0) + c.codes + "\n");
    m.sim.chToChFlag = c.chToCh;
    m.sim.DELT = 2.0f;
    for (std::size_t n = 0; n < c.heads.size(); ++n) {
      m.sim.view(m.sim.arrays.headNew)[n] = c.heads[n];
      m.sim.view(m.sim.arrays.IBOUND)[n] = c.ibound[n];
      m.sim.view(m.sim.arrays.condRight)[n] = c.right[n];
    }
    for (std::size_t n = 0; n < c.lower.size(); ++n) m.sim.view(m.sim.arrays.condLower)[n] = c.lower[n];
    if (c.layers > 1 && m.bcf.hasTop(2)) m.fillSlice(m.bcf.layers.cellTop, 1, c.top);
    bcfBudget(m.sim, m.bcf);
    const BudgetTable& b = m.sim.budget;
    EXPECT_EQ(b.nextEntry, 2);  // steady state: the constant-head entry comes first
    EXPECT_EQ(b.names[1], "   CONSTANT HEAD");
    EXPECT_FLOAT_EQ(b.entries[1].rateIn, c.in);
    EXPECT_FLOAT_EQ(b.entries[1].rateOut, c.out);
    EXPECT_FLOAT_EQ(b.entries[1].cumulativeIn, 2 * c.in);
    EXPECT_FLOAT_EQ(b.entries[1].cumulativeOut, 2 * c.out);
    for (std::size_t n = 0; n < c.rates.size(); ++n) {
      EXPECT_FLOAT_EQ(m.sim.view(m.sim.arrays.BUFF)[n], c.rates[n]) << "cell " << n + 1;
    }
  }
}

TEST(BcfBudget, StorageReleaseAndUptake) {
  // A layer of type 2 with top 10, capacities 4 (primary) and 10 (secondary), DELT 0.5.
  BcfModel m(1, 1, 3, "budget_storage");
  m.allocate(optionsLine(0, 0) + " 2\n");
  m.sim.DELT = 0.5f;
  m.fillSlice(m.bcf.primaryStorage, 1, 4.0f);
  m.fillSlice(m.bcf.secondaryStorage, 1, 10.0f);
  m.fillSlice(m.bcf.layers.cellTop, 1, 10.0f);
  const float p = 8.0f, s = 20.0f;  // per unit time
  m.headOld(1, 1, 1) = 12.0f;  // falls from above the top to below it: releases water
  m.head(1, 1, 1) = 8.0;
  m.headOld(1, 1, 2) = 5.0f;  // rises below the top: takes water in
  m.head(1, 1, 2) = 7.0;
  m.headOld(1, 1, 3) = 12.0f;  // constant head: no storage
  m.head(1, 1, 3) = 1.0;
  m.ibound(1, 1, 3) = -1;
  bcfBudget(m.sim, m.bcf);
  const BudgetTable& b = m.sim.budget;
  ASSERT_EQ(b.nextEntry, 3);
  EXPECT_EQ(b.names[1], "         STORAGE");
  EXPECT_EQ(b.names[2], "   CONSTANT HEAD");
  EXPECT_FLOAT_EQ(b.entries[1].rateIn, 2 * p + 2 * s);
  EXPECT_FLOAT_EQ(b.entries[1].rateOut, 2 * s);
  EXPECT_FLOAT_EQ(b.entries[1].cumulativeIn, (2 * p + 2 * s) * 0.5f);
}

TEST(BcfBudget, ConstantHeadCellsAreListedWhenAsked) {
  // Three cells in a column of layers: two constant-head cells, the lower one touching only
  // the other, so that its rate of zero is listed too.
  BcfModel m(3, 1, 1, "budget_list");
  m.allocate(optionsLine(1, -1) + " 0 0 0\n");
  m.sim.periodIndex = 2;
  m.sim.stepIndex = 7;
  auto heads = m.sim.view(m.sim.arrays.headNew);
  heads[0] = 1.0;
  heads[1] = 3.0;
  heads[2] = 9.0;
  m.ibound(2, 1, 1) = -1;
  m.ibound(3, 1, 1) = -1;
  m.lower(1, 1, 1) = 1.5f;
  m.lower(2, 1, 1) = 4.0f;  // between two constant-head cells: not counted
  m.sim.ICBCFL = 0;
  std::size_t mark = m.listingSize();
  bcfBudget(m.sim, m.bcf);
  EXPECT_EQ(m.listing(mark), "");
  m.sim.ICBCFL = 1;
  m.sim.budget.nextEntry = 1;
  mark = m.listingSize();
  bcfBudget(m.sim, m.bcf);
  // The zero rate's own form is the general-number layout's business; its line is here.
  const std::string listed = m.listing(mark);
  const std::string expected =
      " \n    CONSTANT HEAD   PERIOD  2   STEP  7\n"
      " LAYER  2   ROW   1   COL   1   RATE    3.00000    \n"
      " LAYER  3   ROW   1   COL   1   RATE";
  EXPECT_EQ(listed.substr(0, expected.size()), expected);
  EXPECT_EQ(listed.size(), expected.size() + 16);  // the 15-column rate and the line end
  EXPECT_EQ(m.buff(3, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(m.sim.budget.entries[1].rateIn, 3.0f);
  EXPECT_FLOAT_EQ(m.sim.budget.entries[1].rateOut, 0.0f);
}

// A 2 x 2 x 2 model whose lower layer has a top of 10: heads, conductances, a constant-head
// cell and an inactive cell, for the records of the budget file.
struct FaceModel : BcfModel {
  FaceModel(const std::string& name, int icbcfl, int chToCh)
      : BcfModel(2, 2, 2, name) {
    allocate(optionsLine(0, kBudgetUnit) + " 0 2\n");
    sim.ICBCFL = icbcfl;
    sim.chToChFlag = chToCh;
    sim.DELT = 0.25f;
    sim.periodTime = 0.75f;
    sim.totalTime = 1.75f;
    fillSlice(bcf.layers.cellTop, 1, 10.0f);
    fillSlice(bcf.primaryStorage, 1, 1.0f);
    fillSlice(bcf.primaryStorage, 2, 2.0f);
    fillSlice(bcf.secondaryStorage, 1, 3.0f);
    const double h[8] = {20, 18, 15, 16, 12, 5, 9, 30};
    const int ib[8] = {1, -1, 1, 0, 1, 1, -1, 1};
    for (int n = 0; n < 8; ++n) {
      sim.view(sim.arrays.headNew)[n] = h[n];
      sim.view(sim.arrays.headOld)[n] = static_cast<float>(h[n]) + 1;
      sim.view(sim.arrays.IBOUND)[n] = ib[n];
      sim.view(sim.arrays.condRight)[n] = 1.0f + n;
      sim.view(sim.arrays.condFront)[n] = 0.5f + n;
    }
    for (int n = 0; n < 4; ++n) sim.view(sim.arrays.condLower)[n] = 2.0f + n;
  }

  bool counts(std::size_t a, std::size_t b) {
    auto ib = sim.view(sim.arrays.IBOUND);
    return sim.chToChFlag != 0 ? ib[a] != 0 && ib[b] != 0 : ib[a] > 0 || ib[b] > 0;
  }

  // Face flows from the definition: conductance times head difference, the lower cell's head
  // raised to its top.
  std::vector<float> expectedFaces(int face) {
    std::vector<float> v(8, 0.0f);
    auto h = sim.view(sim.arrays.headNew);
    for (int k = 1; k <= 2; ++k) {
      for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
          const std::size_t a = cell(k, i, j);
          if (face == 0 && j < 2 && counts(a, a + 1)) v[a] = static_cast<float>(right(k, i, j) * (h[a] - h[a + 1]));
          if (face == 1 && i < 2 && counts(a, a + 2)) v[a] = static_cast<float>(front(k, i, j) * (h[a] - h[a + 2]));
          if (face == 2 && k < 2 && counts(a, a + 4)) {
            v[a] = static_cast<float>(lower(k, i, j) * (h[a] - std::max(h[a + 4], 10.0)));
          }
        }
      }
    }
    return v;
  }
};

TEST(BcfBudget, FaceFlowsInTheBudgetFileFollowHeadsAndConductances) {
  for (int chToCh : {0, 1}) {
    SCOPED_TRACE(chToCh);
    FaceModel m("budget_faces_" + std::to_string(chToCh), 1, chToCh);
    const std::string name = m.binaryOutput(kBudgetUnit);
    const std::size_t mark = m.listingSize();
    bcfBudget(m.sim, m.bcf);
    const auto records = readBudgetFile(m, name);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].label, "         STORAGE");
    EXPECT_EQ(records[1].label, "   CONSTANT HEAD");
    EXPECT_EQ(records[2].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(records[3].label, "FLOW FRONT FACE ");
    EXPECT_EQ(records[4].label, "FLOW LOWER FACE ");
    for (const auto& r : records) EXPECT_EQ(r.layerCount, 2);
    for (int face = 0; face < 3; ++face) {
      const auto expected = m.expectedFaces(face);
      for (std::size_t n = 0; n < 8; ++n) {
        EXPECT_FLOAT_EQ(records[2 + face].values[n], expected[n]) << "face " << face << " cell " << n + 1;
      }
    }
    // Storage: active cells only; the lower layer's heads are all below its top.
    EXPECT_FLOAT_EQ(records[0].values[0], 1.0f * 4);        // fell by 1, capacity 1 / DELT
    EXPECT_EQ(records[0].values[1], 0.0f);                  // constant head
    EXPECT_FLOAT_EQ(records[0].values[4], 2.0f * 4);        // above the top: primary
    EXPECT_FLOAT_EQ(records[0].values[5], 3.0f * 4);        // below the top: secondary
    // The constant-head rate of cell (1,1,2): to the left, and down to a head below its top;
    // its front neighbour is inactive.
    EXPECT_FLOAT_EQ(records[1].values[1], (18.0f - 20.0f) * 1.0f + (18.0f - 10.0f) * 3.0f);
    EXPECT_NE(m.listing(mark).find(
                  " UBUDSV SAVING \"FLOW LOWER FACE \" ON UNIT 40 AT TIME STEP  1, STRESS PERIOD  1\n"),
              std::string::npos);
  }
}

TEST(BcfBudget, CompactRecordsListTheConstantHeadCells) {
  FaceModel m("budget_compact", 2, 0);
  const std::string name = m.binaryOutput(kBudgetUnit);
  bcfBudget(m.sim, m.bcf);
  const auto records = readBudgetFile(m, name);
  ASSERT_EQ(records.size(), 5u);
  for (const auto& r : records) EXPECT_EQ(r.layerCount, -2);
  // Constant-head cells 2 and 7 as (cell number, rate) pairs.
  ASSERT_EQ(records[1].values.size(), 4u);
  EXPECT_EQ(records[1].values[0], 2.0f);
  EXPECT_EQ(records[1].values[2], 7.0f);
  // Cell 7 = (2,2,1), head 9 below its top 10: up to cell 3 from the top, back to cell 5,
  // right to cell 8.
  const float rate7 = (10.0f - 15.0f) * 4.0f + (9.0f - 12.0f) * 4.5f + (9.0f - 30.0f) * 7.0f;
  EXPECT_FLOAT_EQ(records[1].values[3], rate7);
  EXPECT_EQ(records[2].values, m.expectedFaces(0));
}

TEST(BcfBudget, RecordsOnlyForFacesTheGridHas) {
  struct Case {
    int layers, rows, cols, steady;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {1, 2, 1, 1, {"   CONSTANT HEAD", "FLOW FRONT FACE "}},
      {1, 1, 2, 0, {"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE "}},
      {2, 1, 1, 1, {"   CONSTANT HEAD", "FLOW LOWER FACE "}},
  };
  for (const Case& c : cases) {
    BcfModel m(c.layers, c.rows, c.cols,
               "budget_dims_" + std::to_string(c.layers) + std::to_string(c.rows) + std::to_string(c.cols));
    m.allocate(optionsLine(c.steady, kBudgetUnit) + (c.layers == 1 ? " 0\n" : " 0 0\n"));
    const std::string name = m.binaryOutput(kBudgetUnit);
    m.sim.ICBCFL = 1;
    bcfBudget(m.sim, m.bcf);
    std::vector<std::string> labels;
    for (const auto& r : readBudgetFile(m, name)) labels.push_back(r.label);
    EXPECT_EQ(labels, c.labels);
  }
}

}  // namespace
}  // namespace aq
