// Horizontal flow barriers on a hand-built grid: the listing, every kind of bad barrier, the
// series reduction of fixed conductances, and the reduction of convertible layers at every
// iteration on the conductances just formed.
#include "flow/hfb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hand_model.h"
#include "common/input_fields.h"
#include "common/stops.h"

namespace aq {
namespace {

using testing::g10;
using testing::i10;

constexpr int kHfbInput = 12;

// (row1, col1, row2, col2, characteristic) as one fixed-column record.
std::string barrier(int r1, int c1, int r2, int c2, double b) {
  return i10(r1) + i10(c1) + i10(r2) + i10(c2) + g10(b) + "\n";
}

struct HfbModel : testing::HandModel {
  Hfb hfb;
  LayerTable layers;

  // A grid whose layers have the given types; the barrier input `text`.
  HfbModel(const std::vector<int>& types, int rows, int cols, const std::string& name,
           const std::string& text)
      : HandModel(static_cast<int>(types.size()), rows, cols, "hfb_" + name + "_") {
    for (int k = 1; k <= sim.numLayers; ++k) layers.setType(k, types[k - 1]);
    testing::openPackageInput(sim, kHFB, kHfbInput, path("input.txt"), text);
    testing::reserveBasicArrays(sim);
    const std::int64_t nrc = static_cast<std::int64_t>(rows) * cols;
    layers.cellBottom = sim.pool.reserve<float>(nrc * layers.bottomLayerCount);
    layers.cellTop = sim.pool.reserve<float>(nrc * layers.topLayerCount);
  }

  // Allocates the package and creates the pool in a plain starting state.
  void allocate() {
    hfbAllocate(sim, hfb);
    ASSERT_TRUE(sim.pool.create());
    testing::fillPlainStart(sim);
    testing::fillArray(sim, layers.cellBottom, 0.0f);
    testing::fillArray(sim, layers.cellTop, 0.0f);
  }

  void readPrepare() { hfbReadPrepare(sim, hfb, layers); }
};

TEST(HfbInput, ListingOfTheBarriersByLayer) {
  HfbModel m({0, 3}, 2, 3, "listing",
             i10(3) + "\n" + i10(2) + "\n" + barrier(1, 2, 1, 1, 0.25) + barrier(1, 3, 2, 3, 1e-4) +
                 i10(1) + "\n" + barrier(2, 2, 2, 3, 12.5));
  m.allocate();
  m.readPrepare();
  EXPECT_EQ(
      m.listing(),
      "0HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1, 06/13/86 INPUT READ FROM UNIT 12\n"
      " A TOTAL OF    3 HORIZONTAL FLOW BARRIERS\n"
      "     15 ELEMENTS IN X ARRAY ARE USED FOR HORIZONTAL FLOW BARRIERS\n"
      // The pool limit does not fit the I7 of its layout.
      "    154 ELEMENTS OF X ARRAY USED OUT OF*******\n"
      "\n\n\n"
      " HORIZONTAL FLOW BARRIERS -- LISTED BY LAYERS.  WITHIN EACH LAYER, THE LOCATION OF"
      " A BARRIER IS IDENTIFIED BY\n"
      " THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  THE ROW AND COLUMN NUMBER OF THE TWO"
      " CELLS ARE RESPECTIVELY \n"
      " IROW1, ICOL1, AND IROW2, ICOL2.\n"
      "0    2 HORIZONTAL FLOW BARRIERS IN LAYER  1\n"
      "                     IROW1     ICOL1     IROW2     ICOL2   TRANSMIS./WIDTH   BARRIER NO.\n"
      "                     "
      "-----------------------------------------------------------------------\n"
      "                        1         2         1         1       0.2500              1\n"
      "                        1         3         2         3       0.1000E-03          2\n"
      "0    1 HORIZONTAL FLOW BARRIERS IN LAYER  2\n"
      "                     IROW1     ICOL1     IROW2     ICOL2  HYD. COND./WIDTH  BARRIER NO.\n"
      "                     "
      "-----------------------------------------------------------------------\n"
      "                        2         2         2         3        12.50              3\n");
}

TEST(HfbInput, BadBarriersAreNamedAndStopTheRun) {
  // A one-layer grid of 3 rows and 4 columns; every case stops the run, and the listing
  // (or the stop's message) holds the expected text.
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  };
  const std::string grid = "; THE GRID HAS     3 ROWS AND     4 COLUMNS\n";
  const std::vector<Case> cases = {
      {"same_cell",
       i10(1) + "\n" + i10(1) + "\n" + barrier(2, 2, 2, 2, 1),
       {" ERROR DETECTED IN LOCATION DATA OF BARRIER NO.   1\n"
        "    LAYER   1: CELLS (ROW,COL) (     2,     2) AND (     2,     2) ARE NOT NEIGHBOURS"
        " IN ONE ROW OR ONE COLUMN" +
        grid}},
      {"diagonal",
       i10(1) + "\n" + i10(1) + "\n" + barrier(1, 1, 2, 2, 1),
       {"(     1,     1) AND (     2,     2) ARE NOT NEIGHBOURS"}},
      {"two_columns_apart",
       i10(1) + "\n" + i10(1) + "\n" + barrier(1, 3, 1, 1, 1),
       {"(     1,     3) AND (     1,     1) ARE NOT NEIGHBOURS"}},
      {"beyond_the_last_row",
       i10(1) + "\n" + i10(1) + "\n" + barrier(3, 4, 4, 4, 1),
       {" ERROR DETECTED IN LOCATION DATA OF BARRIER NO.   1\n",
        "(     3,     4) AND (     4,     4) ARE NOT BOTH INSIDE THE GRID" + grid}},
      {"row_zero",
       i10(1) + "\n" + i10(1) + "\n" + barrier(0, 1, 1, 1, 1),
       {"(     0,     1) AND (     1,     1) ARE NOT BOTH INSIDE THE GRID"}},
      // Every barrier is examined before the run stops: the first and the third are named.
      {"two_of_three_bad",
       i10(3) + "\n" + i10(3) + "\n" + barrier(1, 1, 1, 1, 1) + barrier(1, 1, 1, 2, 1) +
           barrier(2, 1, 3, 2, 1),
       {"BARRIER NO.   1\n", "BARRIER NO.   3\n"}},
      {"more_than_declared",
       i10(1) + "\n" + i10(2) + "\n" + barrier(1, 1, 1, 2, 1) + barrier(2, 1, 2, 2, 1),
       {" BARRIER NO.     2 IN LAYER   1 (ROWS     2     2,  COLUMNS     1     2) IS ONE MORE"
        " THAN THE     1 BARRIERS DECLARED\n THE BARRIER COUNTS OF THE LAYERS ADD UP TO MORE THAN"
        " THE TOTAL GIVEN IN THE FIRST RECORD (GRID OF     3 ROWS AND     4 COLUMNS)\n"
        " HFB INPUT ON UNIT 12 (",
        "), LINE     4"}},
      {"negative_total",
       i10(-1) + "\n",
       {" HFB INPUT ON UNIT 12 (", "), LINE     1: THE NUMBER OF BARRIERS        -1 IS NEGATIVE"}},
      {"negative_layer_count",
       i10(1) + "\n" + i10(-2) + "\n",
       {"), LINE     2: THE NUMBER OF BARRIERS        -2 OF LAYER   1 IS NEGATIVE"}},
      {"unreadable_record",
       i10(1) + "\n" + i10(1) + "\n" + "         1      x\n",
       {"UNIT 12", "LINE 3", " HFB INPUT: ERROR IN BARRIER NO.     1 (LAYER   1)"}},
      {"missing_layer_count",
       i10(1) + "\n",
       {"UNIT 12", " HFB INPUT: ERROR IN THE BARRIER COUNT OF LAYER   1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HfbModel m({0}, 3, 4, c.name, c.input);
    const std::string message = testing::stopMessage([&] {
      m.allocate();
      m.readPrepare();
    });
    const std::string text = m.listing() + message;
    for (const std::string& e : c.expected)
      EXPECT_NE(text.find(e), std::string::npos) << e << "\n---\n" << text;
  }
}

TEST(HfbFixedLayers, FaceConductancesJoinTheBarriersInSeries) {
  // One layer of fixed transmissivity, 3 rows x 4 columns, column widths 1 2 3 4 and row
  // widths 5 6 7; every right face 6, every front face 4.
  const std::string input = i10(5) + "\n" + i10(5) + "\n" +
                            barrier(2, 3, 2, 2, 0.5) +  // right face of (2,2), given backwards
                            barrier(1, 1, 1, 2, 1.0) +  // right face of (1,1), twice
                            barrier(1, 2, 1, 1, 1.0) +
                            barrier(2, 4, 1, 4, 0.25) +  // front face of (1,4)
                            barrier(3, 1, 3, 2, 1.0);    // a face without conductance
  HfbModel m({0}, 3, 4, "fixed", input);
  m.allocate();
  auto delr = m.sim.view(m.sim.arrays.DELR);
  auto delc = m.sim.view(m.sim.arrays.DELC);
  for (int j = 0; j < 4; ++j) delr[j] = static_cast<float>(j + 1);
  for (int i = 0; i < 3; ++i) delc[i] = static_cast<float>(i + 5);
  testing::fillArray(m.sim, m.sim.arrays.condRight, 6.0f);
  testing::fillArray(m.sim, m.sim.arrays.condFront, 4.0f);
  m.right(1, 3, 1) = 0;
  m.readPrepare();
  // b w = 0.5 x DELC(2) = 3: 6 x 3 / 9.
  EXPECT_FLOAT_EQ(m.right(1, 2, 2), 2.0f);
  // Twice b w = DELC(1) = 5 in series with 6: 1 / (1/6 + 1/5 + 1/5).
  EXPECT_NEAR(m.right(1, 1, 1), 1.0 / (1.0 / 6 + 0.4), 1e-6);
  // b w = 0.25 x DELR(4) = 1: 4 x 1 / 5.
  EXPECT_FLOAT_EQ(m.front(1, 1, 4), 0.8f);
  EXPECT_EQ(m.right(1, 3, 1), 0.0f);
  // No other face changed.
  EXPECT_EQ(m.right(1, 2, 3), 6.0f);
  EXPECT_EQ(m.front(1, 1, 3), 4.0f);
  EXPECT_EQ(m.front(1, 2, 2), 4.0f);
  // The records hold the smaller row and column first.
  auto list = m.sim.view(m.hfb.barrierList);
  EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 5),
            (std::vector<float>{2, 2, 2, 3, 0.5f}));
  EXPECT_EQ(std::vector<float>(list.begin() + 15, list.begin() + 19),
            (std::vector<float>{1, 4, 2, 4}));
  // Formulate leaves the fixed layers alone.
  hfbFormulate(m.sim, m.hfb, m.layers);
  EXPECT_FLOAT_EQ(m.right(1, 2, 2), 2.0f);
}

TEST(HfbConvertibleLayers, EachIterationReducesTheConductanceJustFormed) {
  // One row of three cells, bottoms 0 2 0, heads 12 6 4, the face conductances 5 as the flow
  // package would form them; barriers of conductivity per width 0.1 on both faces.
  struct Case {
    const char* name;
    int type;
    double meanThickness1;  // of the face between cells 1 and 2
  };
  const std::vector<Case> cases = {
      {"type_3_capped_at_its_top", 3, ((10 - 0) + (6 - 2)) * 0.5},
      {"type_1_water_table", 1, ((12 - 0) + (6 - 2)) * 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HfbModel m({c.type, 0}, 1, 3, c.name,
               i10(3) + "\n" + i10(2) + "\n" + barrier(1, 1, 1, 2, 0.1) + barrier(1, 2, 1, 3, 0.1) +
                   i10(1) + "\n" + barrier(1, 1, 1, 2, 0.1));
    m.allocate();
    auto bottom = layerBottom(m.sim, m.layers, 1);
    bottom[1] = 2;
    if (m.layers.hasTop(1)) testing::fillArray(m.sim, m.layers.cellTop, 10.0f);
    const double heads[] = {12, 6, 4};
    for (int j = 1; j <= 3; ++j) m.head(1, 1, j) = heads[j - 1];
    testing::fillArray(m.sim, m.sim.arrays.condRight, 5.0f);
    m.readPrepare();
    EXPECT_FLOAT_EQ(m.right(1, 1, 1), 5.0f);  // not reduced before the iterations
    const double w = 1.0;                     // DELC
    auto series = [&](double thickness) {
      const double bw = 0.1 * thickness * w;
      return 5.0 * bw / (bw + 5.0);
    };
    for (int iteration = 1; iteration <= 2; ++iteration) {
      m.right(1, 1, 1) = 5.0f;
      m.right(1, 1, 2) = 5.0f;
      hfbFormulate(m.sim, m.hfb, m.layers);
      EXPECT_NEAR(m.right(1, 1, 1), series(c.meanThickness1), 1e-6);
      EXPECT_NEAR(m.right(1, 1, 2), series(((6 - 2) + (4 - 0)) * 0.5), 1e-6);
    }
    // The barrier of the fixed layer below acted once, at readPrepare.
    EXPECT_NEAR(m.right(2, 1, 1), 5.0 * 0.1 / 5.1, 1e-6);
  }
}

}  // namespace
}  // namespace aq
