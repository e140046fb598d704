// Reading the aquifer arrays and preparing them: which arrays each layer type reads, the
// conversion of leakances and storage coefficients, cutting off inactive cells, node
// elimination and the fixed conductances.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "flow/bcf_model.h"

namespace aq {
namespace {

using testing::BcfModel;
using testing::optionsLine;

// The titles of the constant arrays echoed in the listing, in order.
std::vector<std::string> constantTitles(const std::string& listing) {
  std::vector<std::string> titles;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 27 && line.compare(25, 2, " =") == 0) titles.push_back(line.substr(1, 24));
  }
  return titles;
}

TEST(BcfReadPrepare, ReadsTheArraysEachLayerTypeNeedsInOrder) {
  const std::string aniso = "COLUMN TO ROW ANISOTROPY", delr = "                    DELR",
                    delc = "                    DELC", prim = "    PRIMARY STORAGE COEF",
                    trans = "    TRANSMIS. ALONG ROWS", hk = "   HYD. COND. ALONG ROWS",
                    bot = "                  BOTTOM", vcont = "VERT HYD COND /THICKNESS",
                    sec = "  SECONDARY STORAGE COEF", top = "                     TOP",
                    wet = "        WETDRY PARAMETER";
  struct Case {
    const char* name;
    int steady, wetting, layers;
    const char* codes;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"steady_one_layer", 1, 0, 1, " 0", {aniso, delr, delc, trans}},
      {"transient_confined_over_convertible", 0, 0, 2, " 0 3",
       {aniso, delr, delc, prim, trans, vcont, prim, hk, bot, sec, top}},
      {"transient_wetting_all_types", 0, 1, 3, " 1 2 3",
       {aniso, delr, delc, prim, hk, bot, vcont, wet, prim, trans, vcont, sec, top, prim, hk,
        bot, sec, top, wet}},
      {"steady_wetting", 1, 1, 2, " 3 2", {aniso, delr, delc, hk, bot, vcont, top, wet, trans, top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcfModel m(c.layers, 2, 2, std::string("prep_order_") + c.name);
    std::string text = optionsLine(c.steady, 0, -1e30f, c.wetting) + c.codes + "\n";
    // Exactly as many array records as the layers need: one more read would meet the end of
    // the file and stop. Tops of 2 above bottoms of 1 keep every cell connected.
    for (const std::string& title : c.titles) {
      text += title == top ? "CONSTANT 2.0\n" : "CONSTANT 1.0\n";
    }
    m.allocate(text);
    const std::size_t mark = m.listingSize();
    bcfReadPrepare(m.sim, m.bcf);
    EXPECT_EQ(constantTitles(m.listing(mark)), c.titles);
    EXPECT_EQ(m.listing(mark).find("ELIMINATED"), std::string::npos);
  }
}

TEST(BcfReadPrepare, ConvertsLeakanceAndStorageAndCutsInactiveCells) {
  BcfModel m(2, 2, 3, "prep_convert");
  m.allocate(optionsLine(0, 0) + " 0 2\n"
             "CONSTANT 1.0\n"
             "INTERNAL 1.0 (FREE) -1\n10 20 30\n"
             "INTERNAL 1.0 (FREE) -1\n5 15\n"
             // layer 1: storage, transmissivity, leakance
             "CONSTANT 0.001\n"
             "INTERNAL 1.0 (FREE) -1\n100 200 300\n400 0 600\n"
             "CONSTANT 0.01\n"
             // layer 2: storage, transmissivity, secondary storage, top
             "CONSTANT 0.002\n"
             "CONSTANT 50\n"
             "CONSTANT 0.2\n"
             "CONSTANT 10\n");
  m.ibound(1, 2, 3) = 0;
  bcfReadPrepare(m.sim, m.bcf);

  // Leakance times cell area, cut below the inactive cell.
  EXPECT_FLOAT_EQ(m.lower(1, 1, 1), 0.01f * 5 * 10);
  EXPECT_FLOAT_EQ(m.lower(1, 2, 2), 0.01f * 15 * 20);
  EXPECT_EQ(m.lower(1, 2, 3), 0.0f);
  // Storage coefficients times cell area.
  EXPECT_FLOAT_EQ(m.primary(1, 1, 1), 0.001f * 5 * 10);
  EXPECT_FLOAT_EQ(m.primary(2, 2, 3), 0.002f * 15 * 30);
  EXPECT_FLOAT_EQ(m.secondary(2, 2, 3), 0.2f * 15 * 30);
  EXPECT_FLOAT_EQ(m.top(2, 1, 1), 10.0f);

  // Harmonic conductances of layer 1; the inactive cell's transmissivity no longer counts.
  EXPECT_FLOAT_EQ(m.right(1, 1, 1), 2.0f * 100 * 200 * 5 / (100 * 20 + 200 * 10));
  EXPECT_FLOAT_EQ(m.right(1, 1, 2), 2.0f * 200 * 300 * 5 / (200 * 30 + 300 * 20));
  EXPECT_EQ(m.right(1, 1, 3), 0.0f);
  EXPECT_EQ(m.right(1, 2, 1), 0.0f);
  EXPECT_FLOAT_EQ(m.front(1, 1, 1), 2.0f * 100 * 400 * 10 / (100 * 15 + 400 * 5));
  EXPECT_EQ(m.front(1, 1, 2), 0.0f);
  EXPECT_EQ(m.front(1, 1, 3), 0.0f);
  // Layer 2, uniform transmissivity.
  EXPECT_FLOAT_EQ(m.right(2, 2, 2), 100.0f * 15 / (20 + 30));
  EXPECT_FLOAT_EQ(m.front(2, 1, 3), 100.0f * 30 / (5 + 15));
  // A cell of zero transmissivity that still leaks to the layer below stays active.
  EXPECT_EQ(m.ibound(1, 2, 2), 1);
}

TEST(BcfReadPrepare, EliminatesCellsWithoutAnyConductance) {
  // Three layers of one row: the middle cell of layer 2 has no transmissivity and inactive
  // cells above and below; the last cell of layer 2 has none either but leaks to both layers.
  BcfModel m(3, 1, 3, "prep_eliminate");
  m.allocate(optionsLine(1, 0) + " 0 0 0\n"
             "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n"
             "CONSTANT 1.0\nCONSTANT 1.0\n"
             "INTERNAL 1.0 (FREE) -1\n1 0 0\nCONSTANT 1.0\n"
             "CONSTANT 1.0\n");
  m.ibound(1, 1, 2) = 0;
  m.ibound(3, 1, 2) = 0;
  m.head(2, 1, 2) = 5.0;
  const std::size_t mark = m.listingSize();
  bcfReadPrepare(m.sim, m.bcf);
  EXPECT_NE(m.listing(mark).find(
                "\n NODE (LAYER,ROW,COL)   2   1   2 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0\n"),
            std::string::npos);
  EXPECT_EQ(m.listing(mark).find("NODE (LAYER,ROW,COL)   2   1   3"), std::string::npos);
  EXPECT_EQ(m.ibound(2, 1, 2), 0);
  EXPECT_EQ(m.head(2, 1, 2), 888.8800048828125);
  EXPECT_EQ(m.ibound(2, 1, 3), 1);
}

TEST(BcfReadPrepare, CellThatMayWetIsJudgedOnItsUncutConductances) {
  // A convertible top layer over a confined one, wetting active. Both top cells are inactive
  // in the input and may wet; the first has no conductance at all, the second still leaks
  // downward by its conductance as read, although cutting inactive cells zeroed it.
  BcfModel m(2, 1, 3, "prep_wet_eliminate");
  m.allocate(optionsLine(1, 0, -1e30f, 1) + " 1 0\n"
             "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n"
             "CONSTANT 0.0\n"  // hydraulic conductivity
             "CONSTANT 0.0\n"  // bottom
             "INTERNAL 1.0 (FREE) -1\n0 2 0\n"
             "INTERNAL 1.0 (FREE) -1\n0.5 0.5 0\n"  // WETDRY
             "CONSTANT 1.0\n");
  m.ibound(1, 1, 1) = 0;
  m.ibound(1, 1, 2) = 0;
  const std::size_t mark = m.listingSize();
  bcfReadPrepare(m.sim, m.bcf);
  const std::string listing = m.listing(mark);
  EXPECT_NE(listing.find(" NODE (LAYER,ROW,COL)   1   1   1 ELIMINATED"), std::string::npos);
  EXPECT_EQ(m.wetdry(1, 1, 1), 0.0f);
  // The second cell is kept for wetting: its saved conductance is there, the live one is cut.
  EXPECT_EQ(listing.find("   1   1   2 ELIMINATED"), std::string::npos);
  EXPECT_EQ(m.wetdry(1, 1, 2), 0.5f);
  EXPECT_FLOAT_EQ(m.saved(1, 1, 2), 2.0f);
  EXPECT_EQ(m.lower(1, 1, 2), 0.0f);
  // The third cell is active with no conductance of any kind: WETDRY 0 does not save it.
  EXPECT_NE(listing.find(" NODE (LAYER,ROW,COL)   1   1   3 ELIMINATED"), std::string::npos);
  EXPECT_EQ(m.ibound(1, 1, 3), 0);
}

}  // namespace
}  // namespace aq
