// Drying and wetting of convertible cells during the outer iterations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/bcf_model.h"

namespace aq {
namespace {

using testing::BcfModel;
using testing::stopMessage;
using testing::optionsLine;

// Two layers of one row: a convertible layer of type 3 (bottom 10, top 20, conductivity 1,
// WETDRY 1) over a confined layer, every vertical conductance 1 as read. Steady state, so a
// formulate stage is the pass over the top layer and nothing else that matters here.
struct WettingModel : BcfModel {
  WettingModel(int cols, const std::string& name, int interval = 1, float factor = 1.0f,
               int method = 0, int layers = 2, const char* codes = " 3 0")
      : BcfModel(layers, 1, cols, name) {
    allocate(optionsLine(1, 0, -999.0f, 1, factor, interval, method) + codes + "\n");
    for (int k = 1; k <= layers; ++k) {
      if (!bcf.convertible(k)) continue;
      fillSlice(bcf.layers.cellBottom, bcf.layers.bottomSlot[k], 10.0f);
      fillSlice(bcf.hydCond, bcf.layers.bottomSlot[k], 1.0f);
      fillSlice(bcf.WETDRY, bcf.layers.bottomSlot[k], 1.0f);
      if (bcf.hasTop(k)) fillSlice(bcf.layers.cellTop, bcf.layers.topSlot[k], 20.0f);
      fillLayer(sim.arrays.headNew, k, 15.0);
    }
    testing::fillArray(sim, bcf.condLowerSaved, 1.0f);
    testing::fillArray(sim, sim.arrays.condLower, 1.0f);
  }

  void makeDry(int k, int j) {
    ibound(k, 1, j) = 0;
    head(k, 1, j) = -999.0;
    if (k < sim.numLayers) lower(k, 1, j) = 0;
    if (k > 1) lower(k - 1, 1, j) = 0;
  }

  void iterate(int iteration) {
    sim.iterIndex = iteration;
    bcfFormulate(sim, bcf);
  }
};

const char* const kHeader =
    " \n CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n";

TEST(BcfWetting, NeighbourRules) {
  // Cell 1 of the top layer is dry; it may be wetted by the cell below it or, with a positive
  // WETDRY, by cell 2 beside it. Threshold: bottom 10 + |WETDRY|.
  struct Case {
    const char* name;
    float wetdry;
    double headBelow, headBeside;
    int ibound;  // of cell 1 after the pass
    double head;
  };
  const std::vector<Case> cases = {
      {"below_at_threshold", 1.0f, 11.0, 15.0, 1, 11.0},
      {"below_too_low_beside_high", 1.0f, 10.5, 15.0, 1, 15.0},
      {"negative_wetdry_below", -0.5f, 10.6, 10.2, 1, 10.6},
      {"negative_wetdry_only_beside_high", -0.5f, 10.4, 15.0, 0, -999.0},
      {"both_too_low", 1.0f, 10.9, 10.9, 0, -999.0},
      {"never_wets", 0.0f, 15.0, 15.0, 0, -999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WettingModel m(2, std::string("wet_rules_") + c.name);
    m.makeDry(1, 1);
    m.wetdry(1, 1, 1) = c.wetdry;
    m.head(2, 1, 1) = c.headBelow;
    m.head(1, 1, 2) = c.headBeside;
    m.iterate(1);
    EXPECT_EQ(m.ibound(1, 1, 1), c.ibound);
    EXPECT_NEAR(m.head(1, 1, 1), c.head, 1e-5);
    if (c.ibound == 1) {
      EXPECT_NEAR(m.front(1, 1, 1), c.head - 10.0, 1e-5);
      EXPECT_EQ(m.listing().substr(m.listing().rfind(kHeader)),
                std::string(kHeader) + "    WET(  1,  1)   \n");
    } else {
      EXPECT_EQ(m.front(1, 1, 1), 0.0f);
      EXPECT_EQ(m.listing().find("CELL CONVERSIONS"), std::string::npos);
    }
  }
}

TEST(BcfWetting, ConstantHeadNeighbourNeverWets) {
  WettingModel m(2, "wet_constant_head_neighbour");
  m.makeDry(1, 1);
  m.head(2, 1, 1) = 5.0;
  m.ibound(1, 1, 2) = -1;
  m.head(1, 1, 2) = 18.0;
  m.iterate(1);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
}

TEST(BcfWetting, WettedHeadEquations) {
  struct Case {
    const char* name;
    float factor;
    int method;
    float wetdry;
    double head;
  };
  // Bottom 10, head of the cell below 14.
  const std::vector<Case> cases = {
      {"from_neighbour_head", 0.5f, 0, 2.0f, 12.0},
      {"from_threshold", 0.5f, 1, 2.0f, 11.0},
      {"from_negative_threshold", 1.5f, 1, -2.0f, 13.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WettingModel m(1, std::string("wet_head_") + c.name, 1, c.factor, c.method);
    m.makeDry(1, 1);
    m.wetdry(1, 1, 1) = c.wetdry;
    m.head(2, 1, 1) = 14.0;
    m.iterate(1);
    EXPECT_EQ(m.ibound(1, 1, 1), 1);
    EXPECT_DOUBLE_EQ(m.head(1, 1, 1), c.head);
  }
}

TEST(BcfWetting, WettingIntervalSkipsIterations) {
  WettingModel m(1, "wet_interval", 2);
  m.makeDry(1, 1);
  m.head(2, 1, 1) = 14.0;
  m.iterate(1);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
  m.iterate(2);
  EXPECT_EQ(m.ibound(1, 1, 1), 1);
  m.makeDry(1, 1);
  m.iterate(3);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
  m.iterate(4);
  EXPECT_EQ(m.ibound(1, 1, 1), 1);
}

TEST(BcfWetting, CellWettedInThisPassCannotWetItsNeighbour) {
  // Cells 1 and 2 dry; cell 1 is wetted from below; cell 2 has a low cell below and cell 3
  // beside it can never take part. Only in the next pass does wetted cell 1 wet cell 2.
  WettingModel m(3, "wet_same_pass");
  m.makeDry(1, 1);
  m.makeDry(1, 2);
  m.makeDry(1, 3);
  m.wetdry(1, 1, 3) = 0.0f;
  m.head(2, 1, 1) = 14.0;
  m.head(2, 1, 2) = 5.0;
  m.head(2, 1, 3) = 5.0;
  m.iterate(1);
  EXPECT_EQ(m.ibound(1, 1, 1), 1);
  EXPECT_EQ(m.ibound(1, 1, 2), 0);
  m.iterate(2);
  EXPECT_EQ(m.ibound(1, 1, 2), 1);
  EXPECT_DOUBLE_EQ(m.head(1, 1, 2), 14.0);
}

TEST(BcfWetting, WetAndDryInOnePassAreBothReported) {
  // A factor of 0 puts the wetted head at the bottom: no thickness, so the cell dries again.
  WettingModel m(1, "wet_then_dry", 1, 0.0f, 1);
  m.makeDry(1, 1);
  m.head(2, 1, 1) = 14.0;
  m.iterate(1);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
  EXPECT_EQ(m.head(1, 1, 1), -999.0);
  EXPECT_EQ(m.lower(1, 1, 1), 0.0f);
  EXPECT_EQ(m.listing().substr(m.listing().rfind(kHeader)),
            std::string(kHeader) + "    WET(  1,  1)   DRY(  1,  1)   \n");
}

TEST(BcfWetting, ConversionsAreListedFivePerLineUnderOneHeader) {
  WettingModel m(7, "wet_seven");
  m.fillLayer(m.sim.arrays.headNew, 1, 9.0);
  m.iterate(1);
  const std::string listing = m.listing();
  EXPECT_EQ(listing.substr(listing.find(kHeader)),
            std::string(kHeader) +
                "    DRY(  1,  1)   DRY(  1,  2)   DRY(  1,  3)   DRY(  1,  4)   DRY(  1,  5)   \n"
                "    DRY(  1,  6)   DRY(  1,  7)   \n");
  for (int j = 1; j <= 7; ++j) EXPECT_EQ(m.ibound(1, 1, j), 0);
}

TEST(BcfWetting, DryingCutsAndWettingRestoresVerticalConductances) {
  // Three layers of one cell, the middle convertible. It dries, cutting both vertical
  // conductances; when the cell below wets it again while the cell above is inactive, only
  // the conductance toward the cell below comes back.
  WettingModel m(1, "wet_restore", 1, 1.0f, 0, 3, " 0 3 0");
  m.lower(1, 1, 1) = 1.0f;
  m.lower(2, 1, 1) = 1.0f;
  m.head(2, 1, 1) = 8.0;
  m.head(3, 1, 1) = 9.0;
  m.iterate(1);
  EXPECT_EQ(m.ibound(2, 1, 1), 0);
  EXPECT_EQ(m.lower(1, 1, 1), 0.0f);
  EXPECT_EQ(m.lower(2, 1, 1), 0.0f);

  m.ibound(1, 1, 1) = 0;
  m.head(3, 1, 1) = 14.0;
  m.iterate(2);
  EXPECT_EQ(m.ibound(2, 1, 1), 1);
  EXPECT_EQ(m.lower(1, 1, 1), 0.0f);
  EXPECT_EQ(m.lower(2, 1, 1), 1.0f);
}

TEST(BcfWetting, ConstantHeadCellGoingDryStopsTheRun) {
  WettingModel m(2, "wet_constant_head_dry");
  m.head(1, 1, 1) = 9.0;  // dries first: its conversion is still pending at the stop
  m.ibound(1, 1, 2) = -1;
  m.head(1, 1, 2) = 10.0;
  m.sim.stepIndex = 3;
  m.sim.periodIndex = 2;
  EXPECT_EQ(stopMessage([&] { m.iterate(4); }),
            " \n CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED\n"
            " LAYER= 1   ROW=  1   COLUMN=  2   ITERATION=  4   TIME STEP=  3   STRESS PERIOD=  2");
  EXPECT_EQ(m.listing().find("CELL CONVERSIONS"), std::string::npos);
}

TEST(BcfWetting, DryCellsStartEachTransientStepFromTheirBottom) {
  BcfModel m(2, 1, 2, "wet_advance");
  m.allocate(optionsLine(0, 0, -999.0f, 1) + " 1 0\n");
  m.fillSlice(m.bcf.layers.cellBottom, 1, 10.0f);
  m.fillSlice(m.bcf.WETDRY, 1, 1.0f);
  m.wetdry(1, 1, 2) = 0.0f;
  m.ibound(1, 1, 1) = 0;
  m.ibound(1, 1, 2) = 0;
  m.ibound(2, 1, 1) = 0;
  testing::fillArray(m.sim, m.sim.arrays.headOld, -999.0f);
  bcfAdvance(m.sim, m.bcf);
  EXPECT_EQ(m.headOld(1, 1, 1), 10.0f);
  EXPECT_EQ(m.headOld(1, 1, 2), -999.0f);  // can never wet
  EXPECT_EQ(m.headOld(2, 1, 1), -999.0f);  // not a convertible layer
}

}  // namespace
}  // namespace aq
