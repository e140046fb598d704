/*
 * Checks what writeStepOutput puts in the listing and the save files at the end of a time step. A
 * test prepares a small model through BasicRun, sets units and formats in the output-control state
 * and the flags of the layers, and then lets endOfStep fill in the step, times and switches and
 * make the call. Reading newListing beforehand drops the setup text, so that the next reading
 * holds the step's output alone. Save files must be flushed before they are read.
 */
#include "driver/head_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/budget.h"
#include "driver/basic_model.h"

namespace aq {
namespace {

using testing::BasicModelTest;
using testing::BasicRun;
using testing::fileText;
using testing::stopOf;

// The search resumes one character after a hit, so overlapping matches count too.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Sets the four output flags of a layer.
void setFlags(BasicRun& r, int layer, std::vector<int> flags) {
  // Flags are stored one kind after another, each kind running over the layers: with 3 layers,
  // flag 2 of layer 3 is at 2 x 3 + 3 - 1 = 8. The order is print head, print drawdown, save head,
  // save drawdown. Layers count from 1, and the vector must hold four values.
  auto ioflg = r.sim.view(r.sim.arrays.IOFLG);
  for (int f = 0; f < 4; ++f) ioflg[f * r.sim.numLayers + layer - 1] = flags[f];
}

// Preparing a model leaves head printing switched on, so a test that wants chosen output alone has
// to clear the flags first.
void clearFlags(BasicRun& r) {
  for (int k = 1; k <= r.sim.numLayers; ++k) setFlags(r, k, {0, 0, 0, 0});
}

// The end of a converged step with the given output wanted.
void endOfStep(BasicRun& r, int headOutput, int budgetPrint, int converged = 1) {
  r.sim.periodIndex = 1;
  r.sim.stepIndex = 1;
  r.sim.converged = converged;
  r.sim.DELT = r.sim.periodTime = r.sim.totalTime = 1.0f;
  r.sim.headOutputFlag = headOutput;
  r.sim.budgetPrintFlag = budgetPrint;
  writeStepOutput(r.sim);
}

const char* const kSaveFiles = "DATA 30 heads.txt\nDATA 31 dd.txt\nDATA(BINARY) 32 heads.bin\n";

using HeadOutputTest = BasicModelTest;

// Drawdown is starting head minus head: 10 - 7.5 = 2.5 in the first cell and 10 - 10 = 0 in the
// constant-head cell. The no-flow cell shows its head 1.1, not the 8.9 that the subtraction would
// give.
TEST_F(HeadOutputTest, NoFlowCellOfADrawdownArrayCarriesItsHead) {
  BasicRun r;
  r.files("T1\nT2\n1 1 3 1 4\nFREE\n0 1\nINTERNAL 1 (FREE) -1\n1 0 -1\n1.1\nCONSTANT 10.0\n", "",
          kSaveFiles);
  r.prepare();
  auto headNew = r.sim.view(r.sim.arrays.headNew);
  headNew[0] = 7.5;
  r.sim.oc.drawdownSaveUnit = 31;
  r.sim.oc.drawdownSaveFormat = "(3F8.3)";
  r.sim.oc.drawdownPrintFormat = 4;
  clearFlags(r);
  setFlags(r, 1, {0, 1, 0, 1});
  r.newListing();
  endOfStep(r, 1, 0);
  r.sim.units.flushAll();
  EXPECT_EQ(fileText("dd.txt"), "   2.500   1.100   0.000\n");
  std::string text = r.newListing();
  EXPECT_NE(text.find("DRAWDOWN IN LAYER  1 AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"),
            std::string::npos);
  EXPECT_NE(text.find("   1     2.50    1.10    0.00"), std::string::npos) << text;
  EXPECT_NE(text.find(" \n DRAWDOWN WILL BE SAVED ON UNIT  31 AT END OF TIME STEP  1, STRESS "
                      "PERIOD  1\n"),
            std::string::npos);
  EXPECT_EQ(text.find("            HEAD IN LAYER"), std::string::npos);
}

// ISTRT is 0 here, so no starting heads exist to subtract from. Layer 2 asks for printed heads and
// saved drawdown, and the request to save is enough to stop the run.
TEST_F(HeadOutputTest, DrawdownWithoutStartingHeadsStopsTheRun) {
  BasicRun r;
  r.files("T1\nT2\n2 1 2 1 4\nFREE\n0 0\nCONSTANT 1\nCONSTANT 1\n0\nCONSTANT 1.0\nCONSTANT 1.0\n");
  r.prepare();
  clearFlags(r);
  setFlags(r, 2, {1, 0, 0, 1});
  auto stop = stopOf([&] { endOfStep(r, 1, 0); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->message,
            " \n CANNOT CALCULATE DRAWDOWN BECAUSE INITIAL HEAD WAS NOT KEPT AFTER THE\n"
            " SIMULATION STARTED.  SEE \"ISTRT\" PARAMETER IN BAS INPUT.");
  EXPECT_EQ(stop->unit, r.sim.listUnit);
  // The heads of the step were printed before the refusal.
  EXPECT_NE(r.listing().find("HEAD IN LAYER  2"), std::string::npos);
}

// The whole section is printed or saved once, and the flags of layer 2 count for nothing: with all
// four set there and none in layer 1, no output appears.
TEST_F(HeadOutputTest, CrossSectionIsOneArrayUnderTheFlagsOfLayerOne) {
  struct Case {
    std::vector<int> layer1, layer2;
    bool printed, saved;
  };
  const Case cases[] = {
      {{1, 1, 1, 0}, {0, 0, 0, 0}, true, true},
      {{0, 0, 0, 0}, {1, 1, 1, 1}, false, false},
      {{0, 0, 1, 0}, {0, 0, 0, 0}, false, true},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so the file of the case before must not be left to be taken
    // for this one's.
    std::filesystem::remove("heads.txt");
    BasicRun r;
    r.files("T1\nT2\n2 1 3 1 4\nFREE XSECTION\n0 1\nCONSTANT 1\n0\n"
            "INTERNAL 1.0 (FREE) -1\n1 2 3\n4 5 6\n",
            "", kSaveFiles);
    r.prepare();
    r.sim.oc.headSaveUnit = 30;
    r.sim.oc.headSaveFormat = "(3F6.1)";
    r.sim.oc.headSaveLabel = 1;
    r.sim.oc.headPrintFormat = 3;
    auto headNew = r.sim.view(r.sim.arrays.headNew);
    headNew[5] = 5.5;
    setFlags(r, 1, c.layer1);
    setFlags(r, 2, c.layer2);
    r.newListing();
    endOfStep(r, 1, 0);
    r.sim.units.flushAll();
    std::string text = r.newListing();
    EXPECT_EQ(count(text, "HEAD FOR CROSS SECTION AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"),
              c.printed ? 1u : 0u)
        << text;
    EXPECT_EQ(count(text, "DRAWDOWN FOR CROSS SECTION"), c.printed ? 1u : 0u);
    EXPECT_EQ(text.find(" IN LAYER"), std::string::npos);
    if (c.printed) {
      EXPECT_NE(text.find("   1      1.0     2.0     3.0"), std::string::npos) << text;
      EXPECT_NE(text.find("   2      4.0     5.0     5.5"), std::string::npos)
          << text;
    }
    std::string saved = fileText("heads.txt");
    if (c.saved) {
      // The label gives 3 columns and 2 rows, the rows being the layers, and -1 where a single
      // layer's number would stand.
      EXPECT_EQ(saved,
                "     1    1   1.000000E+00   1.000000E+00             HEAD     3     2    -1 "
                "(3F6.1)             \n"
                "   1.0   2.0   3.0\n   4.0   5.0   5.5\n");
      EXPECT_EQ(count(text, "HEAD WILL BE SAVED ON UNIT  30"), 1u);
    } else {
      EXPECT_EQ(saved, "");
    }
    // Saving alone gets no time summary.
    EXPECT_EQ(count(text, "TIME SUMMARY"), c.printed ? 1u : 0u);
  }
}

TEST_F(HeadOutputTest, LayersSavedAtOneStepAreAnnouncedOnce) {
  BasicRun r;
  r.files("T1\nT2\n3 1 2 1 4\nFREE\n1 0\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n0\n"
          "CONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 3.0\n",
          "", kSaveFiles);
  r.prepare();
  r.sim.oc.headSaveUnit = 32;
  clearFlags(r);
  setFlags(r, 1, {0, 0, 1, 0});
  setFlags(r, 3, {0, 0, 1, 0});
  r.newListing();
  endOfStep(r, 1, 0);
  r.sim.units.flushAll();
  EXPECT_EQ(r.newListing(),
            " \n HEAD WILL BE SAVED ON UNIT  32 AT END OF TIME STEP  1, STRESS PERIOD  1\n");
  // Two saves of a header record (1 + 44 + 1 bytes) and a value record (4 + 8 + 1 bytes).
  std::string bin = fileText("heads.bin");
  ASSERT_EQ(bin.size(), 1u + 2 * (46 + 13));
  float layer3[2];
  // Layer 3 is the second save, as layer 2 is not flagged. Its values start at byte 110: the
  // file's first byte, 46 + 13 bytes of layer 1, a 46-byte header and 4 leading bytes. Copying
  // avoids reading a float at an unaligned address.
  std::memcpy(layer3, bin.data() + 1 + 46 + 13 + 46 + 4, sizeof layer3);
  EXPECT_EQ(layer3[0], 3.0f);
  EXPECT_EQ(layer3[1], 3.0f);
  int layerNumber;
  // The layer number is the last 4 of the header's 44 bytes, hence the offset of 40 after its
  // leading byte.
  std::memcpy(&layerNumber, bin.data() + 1 + 46 + 13 + 1 + 40, sizeof layerNumber);
  EXPECT_EQ(layerNumber, 3);
}

TEST_F(HeadOutputTest, SaveUnitWithoutAFileStopsNamingTheUnit) {
  BasicRun r;
  r.files("T1\nT2\n1 1 2 1 4\nFREE\n0 1\nCONSTANT 1\n0\nCONSTANT 1.0\n");
  r.prepare();
  r.sim.oc.drawdownSaveUnit = 44;
  clearFlags(r);
  setFlags(r, 1, {0, 0, 0, 1});
  auto stop = stopOf([&] { endOfStep(r, 1, 0); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->message,
            " CANNOT SAVE DRAWDOWN ON UNIT 44: NO FILE IS OPEN ON THAT UNIT; NAME ONE IN "
            "THE NAME FILE");
  EXPECT_EQ(stop->unit, kListing);
}

// The flags are left as prepare set them, and the starting heads are kept so that drawdown can be
// printed as well.
TEST_F(HeadOutputTest, FailedStepReportsFirstThenHeadsBudgetAndTimeSummary) {
  BasicRun r;
  r.files("T1\nT2\n1 1 2 1 4\nFREE\n0 1\nCONSTANT 1\n0\nCONSTANT 1.0\n");
  r.prepare();
  r.sim.budget.nextEntry = 1;
  addBudgetEntry(r.sim.budget, 1.0, 0.0, 1.0f, "           WELLS");
  r.newListing();
  endOfStep(r, 1, 1, 0);
  std::string text = r.newListing();
  const std::vector<std::string> order = {
      " \n           ****FAILED TO CONVERGE IN TIME STEP  1 OF STRESS PERIOD  1****\n",
      "1\n              HEAD IN LAYER  1",
      "1\n          DRAWDOWN IN LAYER  1",
      "1\n  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP  1 IN STRESS PERIOD  1\n",
      "TIME SUMMARY AT END OF TIME STEP  1 IN STRESS PERIOD  1\n",
  };
  std::size_t at = 0;
  for (const std::string& part : order) {
    std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << text;
    // At the first part both sides must be true, so the failure message has to open the text.
    // Later searches start behind the part before, which proves the order.
    EXPECT_EQ(found == 0, at == 0) << part;
    at = found + part.size();
  }
  EXPECT_EQ(text.substr(text.size() - 2), "1\n");
  EXPECT_EQ(text.find("****FAILED"), text.rfind("****FAILED"));
}

// The budget table prints nothing when it is empty, so the time summary and the closing page mark
// must not depend on it.
TEST_F(HeadOutputTest, BudgetFlagWithoutEntriesStillClosesThePage) {
  BasicRun r;
  r.files("T1\nT2\n1 1 2 1 4\nFREE\n0 0\nCONSTANT 1\n0\nCONSTANT 1.0\n");
  r.prepare();
  r.sim.budget.nextEntry = 1;
  r.newListing();
  endOfStep(r, 0, 1);
  std::string text = r.newListing();
  EXPECT_EQ(text.find("VOLUMETRIC BUDGET"), std::string::npos);
  EXPECT_NE(text.find("TIME SUMMARY"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "1\n");
  // Nothing wanted: nothing written at all.
  endOfStep(r, 0, 0);
  EXPECT_EQ(r.newListing(), "");
}

// The number of titles tells the forms apart: wrapping continues a row on the next line under one
// title, while strips split the columns over pages that repeat it. Negative codes choose strips,
// zero and positive ones wrap.
TEST_F(HeadOutputTest, PrintCodeSignChoosesStripOrWrapForm) {
  struct Case {
    int code;
    std::size_t titles;
  };
  // Twelve columns: code 1 holds 11 values a line, so the strip form needs two pages.
  const Case cases[] = {{1, 1}, {-1, 2}, {0, 1}, {-12, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    BasicRun r;
    r.files("T1\nT2\n1 1 12 1 4\nFREE\n0 0\nCONSTANT 1\n0\nCONSTANT 1.0\n");
    r.prepare();
    r.sim.oc.headPrintFormat = c.code;
    r.newListing();
    endOfStep(r, 1, 0);
    EXPECT_EQ(count(r.newListing(), "HEAD IN LAYER  1 AT END"), c.titles);
  }
}

}  // namespace
}  // namespace aq
