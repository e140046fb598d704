// Whole runs with horizontal flow barriers: a strip between two constant heads cut by a
// barrier, whose heads and through-flow follow from the conductances in series by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/grid_model.h"
#include "flow/bcf_options.h"

namespace aq {
namespace {

using testing::findRecord;
using testing::g10;
using testing::GridModel;
using testing::i10;
using testing::lastBudgetRate;
using testing::optionsLine;
using testing::RunResult;

// The HFB file: every barrier in layer 1, given as (row1, col1, row2, col2).
std::string barrierFile(const std::vector<std::vector<int>>& cells, double characteristic) {
  std::string text =
      i10(static_cast<int>(cells.size())) + "\n" + i10(static_cast<int>(cells.size())) + "\n";
  for (const auto& c : cells)
    text += i10(c[0]) + i10(c[1]) + i10(c[2]) + i10(c[3]) + g10(characteristic) + "\n";
  return text;
}

// One layer of six cells 10 x 10 between heads of 100 and 50, a barrier across the face
// between the third and fourth cell of every row (or column). Every face but the barrier's
// has conductance T DELC / DELR = 10; the barrier's, 10 in series with b DELC = 0.5, is
// 10 x 0.5 / 10.5. Resistances 4 x 0.1 + 2.1 = 2.5 give a through-flow of 20 per strip and a
// jump of 20 x 2.1 = 42 across the barrier.
TEST(HfbRuns, BarrierAcrossAStripOfFixedTransmissivity) {
  const std::vector<double> expected = {100, 98, 96, 54, 52, 50};
  const double reduced = 10.0 * 0.5 / 10.5;
  struct Case {
    const char* name;
    const char* layerCode;  // type 0 (fixed) or 3 (above its top, so of fixed thickness)
    const char* layerArrays;
    double characteristic;  // transmissivity or hydraulic conductivity per width
    bool alongColumns;      // the strip runs down a column, the barrier between rows
    bool gfd = false;       // general finite-difference flow instead of block-centred
  };
  const std::vector<Case> cases = {
      {"confined", " 0", "CONSTANT 10.0\n", 0.05, false},
      // Conductivity 0.5 over a thickness of top 20 minus bottom 0: the barrier's
      // conductivity per width times the mean thickness is 0.05 again.
      {"convertible", " 3", "CONSTANT 0.5\nCONSTANT 0.0\nCONSTANT 20.0\n", 0.0025, false},
      {"between_rows", " 0", "CONSTANT 10.0\n", 0.05, true},
      // Conductances per unit thickness 0.5 along rows and columns, the same thickness of 20.
      {"gfd_convertible", " 3", "CONSTANT 0.5\nCONSTANT 0.5\nCONSTANT 0.0\nCONSTANT 20.0\n", 0.0025,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridModel m;
    const int rows = c.alongColumns ? 6 : 2, cols = c.alongColumns ? 2 : 6;
    m.rows = rows;
    m.cols = cols;
    std::vector<std::vector<int>> barriers;
    for (int s = 1; s <= 2; ++s) {
      barriers.push_back(c.alongColumns ? std::vector<int>{4, s, 3, s}
                                        : std::vector<int>{s, 4, s, 3});
    }
    for (int n = 0; n < rows * cols; ++n) {
      const int along = c.alongColumns ? n / cols : n % cols;
      m.iboundLayer.push_back(along == 0 || along == 5 ? -1 : 1);
      m.startLayer.push_back(along == 0 ? 100 : along == 5 ? 50 : 75);
    }
    if (c.gfd) {
      m.flowCode = "GFD";
      m.flow = i10(1) + i10(40) + "\n" + c.layerCode + "\nCONSTANT 10.0\nCONSTANT 10.0\n" +
               c.layerArrays;
    } else {
      m.flow = optionsLine(1, 40, -999.0f) + c.layerCode +
               "\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n" + c.layerArrays;
    }
    m.packages = {{"HFB", barrierFile(barriers, c.characteristic)}};
    const RunResult r = runModel(std::string("hfb_") + c.name, m);
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_EQ(r.heads.size(), 12u);
    for (int n = 0; n < 12; ++n) {
      const int along = c.alongColumns ? n / cols : n % cols;
      EXPECT_NEAR(r.heads[n], expected[along], 1e-3) << "cell " << n + 1;
    }
    // The face flows of the budget file are formed with the reduced conductance.
    const auto* faces = findRecord(r, c.alongColumns ? "FLOW FRONT FACE " : "FLOW RIGHT FACE ");
    ASSERT_NE(faces, nullptr);
    for (int s = 0; s < 2; ++s) {
      const int n = c.alongColumns ? 2 * cols + s : s * cols + 2;  // third cell of the strip
      const int next = c.alongColumns ? n + cols : n + 1;
      EXPECT_NEAR(faces->values[n], reduced * (r.heads[n] - r.heads[next]), 1e-3);
      EXPECT_NEAR(faces->values[n], 20.0, 1e-3);
    }
    EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", false), 40.0, 1e-3);
  }
}

// A water-table layer on a flat bottom at 0, conductivity 1, between heads of 20 and 10, with
// arithmetic averaging: a face between heads h1 and h2 passes q = K m DELC (h1 - h2) / DELR
// with m their mean, and the barrier, in series, b m DELC (h1 - h2) with the same mean. So
// h^2 falls linearly in DELR / K per face plus 1 / b across the barrier: resistances
// 10, 10, 10 + 20, 10, 10, a fall of 300 in h^2 over 70.
TEST(HfbRuns, BarrierInAWaterTableFollowsTheSaturatedThickness) {
  GridModel m;
  m.cols = 6;
  m.rows = 2;
  m.leftHead = 20;
  m.rightHead = 10;
  m.startHead = 15;
  m.flow = optionsLine(1, 40, -999.0f) +
           "11\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 0.0\n";
  m.packages = {{"HFB", barrierFile({{1, 3, 1, 4}, {2, 3, 2, 4}}, 0.05)}};
  const RunResult r = runModel("hfb_water_table", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  const double resistance[] = {0, 10, 20, 50, 60, 70};
  for (int n = 0; n < 12; ++n) {
    const double squared = 400.0 - 300.0 * resistance[n % 6] / 70.0;
    EXPECT_NEAR(r.heads[n], std::sqrt(squared), 1e-3) << "cell " << n + 1;
  }
  const double q = 10.0 * (300.0 / 70.0) / 2.0;  // DELC x fall of h^2 per unit resistance / 2
  const auto* right = findRecord(r, "FLOW RIGHT FACE ");
  ASSERT_NE(right, nullptr);
  for (int n : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) EXPECT_NEAR(right->values[n], q, 1e-2) << n;
}

TEST(HfbRuns, BarriersWithoutAnAquiferFlowPackageAreRefused) {
  GridModel m;
  m.cols = 3;
  m.flowCode = "DATA";  // unit 11 holds a plain data file: no flow package
  m.packages = {{"HFB", barrierFile({{1, 1, 1, 2}}, 1.0)}};
  const RunResult r = runModel("hfb_alone", m);
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "\n THE HFB PACKAGE (UNIT  12) CHANGES THE CONDUCTANCES OF AN AQUIFER FLOW PACKAGE,\n"
      " BUT THE NAME FILE NAMES NEITHER THE BCF NOR THE GFD PACKAGE\n";
  EXPECT_NE(r.listing.find(message), std::string::npos) << r.listing;
}

}  // namespace
}  // namespace aq
