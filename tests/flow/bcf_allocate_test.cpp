// The package's first two records: options, layer codes, the layer table in the listing and
// the cells the package takes from the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/bcf_model.h"

namespace aq {
namespace {

using testing::BcfModel;
using testing::stopMessage;
using testing::optionsLine;

TEST(BcfAllocate, ListsOptionsLayerTableAndPoolUse) {
  BcfModel m(3, 2, 3, "alloc_listing");
  // Each layer code takes two columns, the tens giving the averaging method and the units the
  // layer type: "31" is type 1 with averaging 30, " 0" is type 0 with averaging 0, "23" is type 3
  // with averaging 20. The wetting interval is given as 0 while wetting is active, and the listing
  // and the field below both show it raised to 1.
  m.allocate(optionsLine(0, 40, -999.0f, 1, 1.0f, 0, 0) + "31 023\n");
  const std::string expected =
      " \n"
      " BCF5 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
      " TRANSIENT SIMULATION\n"
      " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 40\n"
      " HEAD AT CELLS THAT CONVERT TO DRY=  -999.00    \n"
      " WETTING CAPABILITY IS ACTIVE\n"
      " WETTING FACTOR=   1.00000     WETTING ITERATION INTERVAL=   1\n"
      " FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD AT WETTED CELLS=   0\n"
      "      LAYER  LAYER-TYPE CODE     INTERBLOCK T\n"
      "      --------------------------------------------\n"
      "         1            1         30 -- *UNCONFINED*\n"
      "         2            0          0 -- HARMONIC    \n"
      "         3            3         20 -- LOGARITHMIC \n"
      // Storage 18 + 6, anisotropy 3, bottom and conductivity 12 + 12, top 6, wetting 12 +
      // saved vertical conductances 12; the basic arrays before them take 191 cells.
      "         81 ELEMENTS IN X ARRAY ARE USED BY BCF\n"
      "        272 ELEMENTS OF X ARRAY USED OUT OF   15000000\n";
  // The whole listing is compared, so an extra line or a changed array size fails here; the pool
  // total is the 191 elements already taken plus the package's 81, or 272.
  EXPECT_EQ(m.listing(), expected);
  EXPECT_EQ(m.bcf.wettingInterval, 1);
  // Slots number only the layers that hold the array, from 1, and 0 means the layer has none.
  // Layers 1 and 3 have bottoms and get slots 1 and 2; only layer 3 has a top, so its top slot is
  // 1.
  EXPECT_EQ(m.bcf.layers.bottomSlot[1], 1);
  EXPECT_EQ(m.bcf.layers.bottomSlot[2], 0);
  EXPECT_EQ(m.bcf.layers.bottomSlot[3], 2);
  EXPECT_EQ(m.bcf.layers.topSlot[1], 0);
  EXPECT_EQ(m.bcf.layers.topSlot[3], 1);
}

TEST(BcfAllocate, SteadyStateWithoutWettingReservesNoStorageOrWettingArrays) {
  // Free form: the seven options over two lines, then the codes separated by commas.
  BcfModel m(2, 2, 2, "alloc_steady");
  m.sim.freeFormat = 1;
  m.allocate("1 -1 1.0E30 0\n 0.5, 0, 0\n 2,3\n");
  EXPECT_EQ(m.bcf.steadyStateFlag, 1);
  EXPECT_EQ(m.bcf.wettingInterval, 0);  // not raised while wetting is inactive
  const std::string listing = m.listing();
  EXPECT_NE(listing.find(" STEADY-STATE SIMULATION\n"
                         " CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL IS NOT 0\n"
                         " HEAD AT CELLS THAT CONVERT TO DRY=  0.10000E+31\n"
                         " WETTING CAPABILITY IS NOT ACTIVE\n"),
            std::string::npos)
      << listing;
  // anisotropy 2, bottom and conductivity 4 + 4 for layer 2, tops 4 + 4 for both layers.
  EXPECT_NE(listing.find("         18 ELEMENTS IN X ARRAY ARE USED BY BCF\n"), std::string::npos)
      << listing;
  // Both arrays must stay unreserved for the total of 18 to hold: 2 + 8 + 8 leaves no room for
  // storage or wetting.
  EXPECT_FALSE(m.bcf.primaryStorage.reserved());
  EXPECT_FALSE(m.bcf.WETDRY.reserved());
  // Type 2 has a top but no bottom and type 3 has both, so layer 2 is second among the tops and
  // first among the bottoms.
  EXPECT_EQ(m.bcf.layers.topSlot[1], 1);
  EXPECT_EQ(m.bcf.layers.topSlot[2], 2);
  EXPECT_EQ(m.bcf.layers.bottomSlot[2], 1);
}

TEST(BcfAllocate, LayerCodesThatCannotBeUsedStop) {
  struct Case {
    const char* name;
    int layers;
    const char* codes;  // record 2, fixed form
    int iapart;
    bool freeForm;
    const char* message;
    const char* lastTableLine;  // the table line written before the stop, or "" for none
  };
  // The averaging code is checked before a layer's table line is written and the type after it, so
  // 45 stops on 40 with no line, while 4 is listed first. Negative codes split toward zero: -15
  // gives averaging -10, and -5 gives averaging 0 with type -5. The code -15 is three characters
  // wide and so needs free form.
  const std::vector<Case> cases = {
      {"type1_below_top", 2, " 011", 1, false, " \n LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER",
       "         2            1         10 -- ARITHMETIC  \n"},
      {"type4", 1, " 4", 1, false, " INVALID LAYER TYPE:   4",
       "         1            4          0 -- HARMONIC    \n"},
      {"negative_type", 1, "-5", 1, false, " INVALID LAYER TYPE:  -5",
       "         1           -5          0 -- HARMONIC    \n"},
      {"averaging45", 1, "45", 1, false, " INVALID INTERBLOCK T CODE:  40", ""},
      {"negative_averaging", 1, "-15", 1, true, " INVALID INTERBLOCK T CODE: -10", ""},
      {"unconfined_shared_buff", 2, " 033", 0, false,
       " IAPART IN BAS PACKAGE MUST BE NONZERO WHEN INTERBLOCK T IS *UNCONFINED*",
       "         2            3         30 -- *UNCONFINED*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(c.layers, 1, 1, std::string("alloc_bad_") + c.name, c.iapart);
    m.sim.freeFormat = c.freeForm ? 1 : 0;
    // Input and basic arrays are set up outside stopMessage, so the message compared can only come
    // from bcfAllocate.
    m.input(optionsLine(1, 0) + c.codes + "\n");
    m.reserveBasic();
    EXPECT_EQ(stopMessage([&] { bcfAllocate(m.sim, m.bcf); }), c.message);
    const std::string listing = m.listing();
    // With no table line expected, the listing must end with the dashed rule under the table
    // heading.
    const std::string end = *c.lastTableLine ? c.lastTableLine : "-\n";
    // The sizes are unsigned, so a listing shorter than the expected ending would wrap the start
    // position passed to substr.
    ASSERT_GE(listing.size(), end.size());
    EXPECT_EQ(listing.substr(listing.size() - end.size()), end);
  }
}

TEST(BcfAllocate, UnconfinedAveragingOnFixedTransmissivityBecomesLogarithmic) {
  BcfModel m(4, 1, 1, "alloc_subst");
  // The codes read 30, 32, 33 and 10. Averaging 30 is kept only for the type 3 layer; types 0 and
  // 2 get 20 in its place, and the 10 of layer 4 is left alone.
  m.allocate(optionsLine(1, 0) + "30323310\n");
  const std::string listing = m.listing();
  EXPECT_NE(listing.find("         1            0         20 -- LOGARITHMIC \n"
                         "         2            2         20 -- LOGARITHMIC \n"
                         "         3            3         30 -- *UNCONFINED*\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("         4            0         10 -- ARITHMETIC  \n"), std::string::npos);
  // The substitution must reach the stored code as well as the listing, and LAYCON keeps the type
  // alone, without the tens.
  EXPECT_EQ(m.bcf.LAYAVG[1], 20);
  EXPECT_EQ(m.bcf.layers.LAYCON[2], 2);
}

TEST(BcfAllocate, TwoHundredLayersAreTheLimit) {
  {
    BcfModel m(200, 1, 1, "alloc_200");
    // Five lines of 40 codes, all blank (type 0) but the last, which is 3.
    m.allocate(optionsLine(1, 0) + "\n\n\n\n" + std::string(78, ' ') + " 3\n");
    const std::string listing = m.listing();
    EXPECT_NE(listing.find("       199            0          0 -- HARMONIC    \n"
                           "       200            3          0 -- HARMONIC    \n"),
              std::string::npos);
    // The only layer with a top gets slot 1, though it is the last layer the tables can index.
    EXPECT_EQ(m.bcf.layers.topSlot[200], 1);
  }
  {
    BcfModel m(201, 1, 1, "alloc_201");
    m.input(optionsLine(1, 0));  // no layer codes at all: the stop comes before they are read
    m.reserveBasic();
    EXPECT_EQ(stopMessage([&] { bcfAllocate(m.sim, m.bcf); }),
              " \n YOU HAVE SPECIFIED MORE THAN 200 MODEL LAYERS\n"
              " SPACE IS RESERVED FOR A MAXIMUM OF 200 LAYERS IN ARRAYS LAYCON AND LAYAVG");
  }
}

TEST(BcfAllocate, PoolOverflowIsReportedNotStopped) {
  // This grid has 6,000,000 cells. At the first test's rate of 191 elements for 18 cells, the
  // basic arrays alone exceed the pool's 15000000.
  BcfModel m(3, 1000, 2000, "alloc_overflow");
  m.input(optionsLine(0, 0) + " 0 0 0\n");
  m.reserveBasic();
  // The call is made without stopMessage because it has to return normally, leaving the notice
  // after the pool total as the only sign of the overflow checked here.
  bcfAllocate(m.sim, m.bcf);
  const std::string listing = m.listing();
  EXPECT_NE(listing.find("ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
                         "    ***X ARRAY MUST BE DIMENSIONED LARGER***\n"),
            std::string::npos)
      << listing;
}

}  // namespace
}  // namespace aq
