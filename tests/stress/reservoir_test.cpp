// Reservoirs: the first record, the map with the columns over inactive cells removed, the bed
// turned into conductances, the stage-volume tables, the rejected input, the stage of every
// step, and the leakage of flooded columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "common/input_fields.h"
#include "io/layout.h"
#include "io/listing_text.h"
#include "stress/reservoir.h"
#include "time_steps.h"

namespace aq {
namespace {

using testing::advanceClock;
using testing::expectPieces;
using testing::i10;
using testing::startPeriod;
using testing::stopMessage;
using testing::StressModel;
using testing::trimLines;

void setWidths(StressModel& m, const std::vector<float>& delr, const std::vector<float>& delc) {
  std::copy(delr.begin(), delr.end(), m.sim.view(m.sim.arrays.DELR).begin());
  std::copy(delc.begin(), delc.end(), m.sim.view(m.sim.arrays.DELC).begin());
}

// Allocates from `input`, sets the widths and the boundary codes of layer 1, and reads the
// first period.
void load(StressModel& m, Reservoir& res, const std::string& input,
          const std::vector<float>& delr, const std::vector<float>& delc,
          const std::vector<int>& topCodes = {}) {
  m.input(kRES, 12, input);
  reservoirAllocate(m.sim, res);
  m.createPool();
  setWidths(m, delr, delc);
  std::copy(topCodes.begin(), topCodes.end(), m.sim.view(m.sim.arrays.IBOUND).begin());
  startPeriod(m.sim, 1, 10, 5, 1);
  reservoirReadPrepare(m.sim, res);
}

// Two reservoirs on two rows of three columns (widths 1, 2, 3 by 10, 20): reservoir 1 in
// (1,1), (1,2) and (2,1), whose top cell is inactive; reservoir 2 in (1,3) and (2,3).
const std::string kTwoReservoirs = i10(2) + i10(40) + i10(1) + i10(1) + i10(2) + "\n" +
                                   "INTERNAL 1 (FREE) -1\n1 1 2\n1 0 2\n"
                                   "INTERNAL 1.0 (FREE) -1\n5 6 7\n4 0 8\n"
                                   "CONSTANT 2.0\nCONSTANT 0.5\n" +
                                   "       4.0       8.0\n       7.0       7.0\n";

TEST(ReservoirInput, ListingBedAndTables) {
  StressModel m(1, 2, 3, "res_listing");
  Reservoir res;
  load(m, res, kTwoReservoirs, {1, 2, 3}, {10, 20}, {1, 1, 1, 0, 1, 1});
  const std::string listing = trimLines(m.listing());
  const std::string allocate =
      "0RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95 INPUT READ FROM UNIT 12\n"
      " TOTAL NUMBER OF RESERVOIRS:   2\n"
      " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40\n"
      " OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER\n"
      " RESERVOIR HEADS, AREAS, AND VOLUMES WILL BE PRINTED EACH TIME STEP\n"
      "    2 points will be used in constructing table of reservoir areas and volumes.\n"
      "       30 ELEMENTS IN X ARRAY ARE USED FOR RESERVOIRS\n";
  EXPECT_EQ(listing.substr(0, allocate.size()), allocate);
  EXPECT_NE(listing.find(" NUMBER OF CELLS IN RESERVOIR  1:     2\n"
                         " NUMBER OF CELLS IN RESERVOIR  2:     2\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" STAGE-VOLUME TABLE FOR RESERVOIR 1\n"
                         "      STAGE       VOLUME         AREA\n"
                         "   ------------------------------------\n"
                         " 5.0000               0.0           0.0\n"
                         " 5.5000        5.0000        10.000\n"
                         " 6.0000        10.000        10.000\n"
                         "\n"
                         " STAGE-VOLUME TABLE FOR RESERVOIR 2\n"
                         "      STAGE       VOLUME         AREA\n"
                         "   ------------------------------------\n"
                         " 7.0000               0.0           0.0\n"
                         " 7.5000        15.000        30.000\n"
                         " 8.0000        30.000        30.000\n"
                         "\n"),
            std::string::npos)
      << listing;
  std::span<const std::int32_t> map = m.sim.view(res.map);
  EXPECT_EQ(std::vector<std::int32_t>(map.begin(), map.end()),
            (std::vector<std::int32_t>{1, 1, 2, 0, 0, 2}));
  // Conductance DELR x K x DELC / thickness; bottom land surface - thickness.
  std::span<const float> cond = m.sim.view(res.bedConductance);
  std::span<const float> bottom = m.sim.view(res.bedBottom);
  EXPECT_EQ(cond[0], 40.0f);
  EXPECT_EQ(cond[5], 240.0f);
  EXPECT_EQ(bottom[0], 4.5f);
  EXPECT_EQ(bottom[5], 7.5f);
  std::span<const float> ends = m.sim.view(res.stageEnds);
  EXPECT_EQ(std::vector<float>(ends.begin(), ends.end()), (std::vector<float>{4, 8, 7, 7}));
  EXPECT_EQ(m.sim.stepPeriodLength, 10.0f);
}

// Without table points the table is its heading and the line of the lowest land surface.
TEST(ReservoirInput, NoTablePoints) {
  StressModel m(1, 1, 2, "res_no_table");
  Reservoir res;
  load(m, res,
       i10(1) + i10(0) + i10(3) + i10(0) + i10(-1) +
           "\nCONSTANT 1\nINTERNAL 1.0 (FREE) -1\n3 2.5\nCONSTANT 1.0\nCONSTANT 1.0\n"
           "       3.0       3.0\n",
       {1, 1}, {1});
  const std::string listing = trimLines(m.listing());
  EXPECT_NE(listing.find("\n OPTION 3 -- RESERVOIR CONNECTED TO HIGHEST ACTIVE NODE IN EACH "
                         "VERTICAL COLUMN\n Table of reservoir areas and volumes will not be "
                         "calculated.\n"),
            std::string::npos)
      << listing;
  const std::string table = " STAGE-VOLUME TABLE FOR RESERVOIR 1\n"
                            "      STAGE       VOLUME         AREA\n"
                            "   ------------------------------------\n"
                            " 2.5000               0.0           0.0\n";
  ASSERT_GE(listing.size(), table.size());
  EXPECT_EQ(listing.substr(listing.size() - table.size()), table);
}

TEST(ReservoirInput, BadInputStopsWithOneMessage) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;  // pieces the message must hold
  };
  const std::string bed = "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n";
  const Case cases[] = {
      {"NoReservoirs", i10(0) + i10(0) + i10(1) + "\n",
       {" ABORTING, NUMBER OF RESERVOIRS LESS THAN 1..."}},
      {"IllegalOption", i10(1) + i10(0) + i10(4) + "\n",
       {" ILLEGAL OPTION CODE. SIMULATION ABORTING"}},
      {"FirstRecordNotANumber", "        1x\n", {" RES INPUT: ERROR IN THE FIRST RECORD"}},
      {"ReservoirWithoutActiveColumns",
       i10(2) + i10(0) + i10(1) + "\nINTERNAL 1 (FREE) -1\n1 1 1\n",
       {" NO ACTIVE CELLS FOUND FOR RESERVOIR  2.  ABORTING..."}},
      {"LayerOutsideTheGrid",
       i10(1) + i10(0) + i10(2) + "\nCONSTANT 1\nINTERNAL 1 (FREE) -1\n1 3 1\n" + bed,
       {" RES INPUT, STRESS PERIOD   1:   RESERVOIR LAYER INDEX OF ROW     1, COLUMN     2 IS"
        "         3, NOT A LAYER FROM 1 TO   2"}},
      {"BedWithoutThickness", i10(1) + i10(0) + i10(1) + "\nCONSTANT 1\n" +
                                  "CONSTANT 1.0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n1 1 0\n",
       {" RES INPUT: THE BED THICKNESS OF ROW     1, COLUMN     3 IN RESERVOIR  1 IS  0.0000E+00"}},
      {"StagesNotNumbers",
       i10(1) + i10(0) + i10(1) + "\nCONSTANT 1\n" + bed + "      high       4.0\n",
       {"high", " RES INPUT: ERROR IN THE STAGES OF RESERVOIR  1 IN STRESS PERIOD   1"}},
      {"StagesMissing", i10(1) + i10(0) + i10(1) + "\nCONSTANT 1\n" + bed,
       {"END OF FILE ON UNIT 12", "WHERE RES STAGES OF RESERVOIR  1 IN STRESS PERIOD   1 WAS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(2, 1, 3, std::string("res_error_") + c.name);
    Reservoir res;
    std::string message = stopMessage([&] { load(m, res, c.input, {1, 1, 1}, {1}); });
    expectPieces(message, c.expected);
  }
}

// A layer index outside the grid is harmless in a column of no reservoir.
TEST(ReservoirInput, LayerIndexMattersOnlyInReservoirColumns) {
  StressModel m(2, 1, 3, "res_layers");
  Reservoir res;
  load(m, res,
       i10(1) + i10(0) + i10(2) + "\nINTERNAL 1 (FREE) -1\n1 0 1\nINTERNAL 1 (FREE) -1\n2 0 1\n"
           "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n       1.0       2.0\n",
       {1, 1, 1}, {1});
  std::span<const std::int32_t> layers = m.sim.view(res.layer);
  EXPECT_EQ(std::vector<std::int32_t>(layers.begin(), layers.end()),
            (std::vector<std::int32_t>{2, 0, 1}));
}

// One reservoir over four columns of land surface 1, 2, 3, 4, bed conductance 2 and thickness
// 0.5, its stage rising from 0 to 5 over a period of five equal steps; the conditions table
// shows the hand-interpolated stage with its flooded area and volume (cells 1 by 1).
TEST(ReservoirAdvance, StageOfEveryStepAndConditions) {
  StressModel m(1, 1, 4, "res_stage");
  Reservoir res;
  load(m, res,
       i10(1) + i10(0) + i10(1) + i10(1) + i10(0) + "\nCONSTANT 1\n"
           "INTERNAL 1.0 (FREE) -1\n1 2 3 4\nCONSTANT 2.0\nCONSTANT 0.5\n"
           "       0.0       5.0\n",
       {1, 1, 1, 1}, {1});
  const float stages[] = {1, 2, 3, 4, 5};
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    std::size_t mark = m.listing().size();
    advanceClock(m.sim, step);
    reservoirAdvance(m.sim, res);
    const float stage = stages[step - 1];
    EXPECT_FLOAT_EQ(m.sim.view(res.stage)[0], stage);
    // Columns whose land surface lies below the stage: step - 1 of them, each 1 by 1.
    const float flooded = static_cast<float>(step - 1);
    const float volume = flooded * stage - flooded * (flooded + 1) / 2;
    EXPECT_EQ(trimLines(m.listing(mark)),
              trimLines(formatLayout("(1X,'RESERVOIR CONDITIONS FOR STRESS PERIOD ',I3,', STEP ',"
                                     "I3,' TIME ',G12.5/2X,'RESERVOIR   HEAD',9X,'AREA',8X,"
                                     "'VOLUME'/2X,46('-'))",
                                     1, step, 2.0f * step) +
                        formatLayout("(3X,I5,3X,3G12.5)", 1, stage, flooded, volume)));
  }
}

// A column 608.9 along the row by 35.1 along the column under 3.93 of water: the volume is
// the depth times the row width times the column width, 83993 to five digits; the depth times
// the area of the cell would show 83994.
TEST(ReservoirAdvance, VolumeOfAFloodedColumn) {
  StressModel m(1, 1, 1, "res_volume");
  Reservoir res;
  load(m, res,
       i10(1) + i10(0) + i10(1) + i10(1) + i10(0) +
           "\nCONSTANT 1\nCONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\n      3.93      3.93\n",
       {608.9f}, {35.1f});
  advanceClock(m.sim, 1);
  const std::size_t mark = m.listing().size();
  reservoirAdvance(m.sim, res);
  const std::string lines = m.listing(mark);
  EXPECT_NE(lines.find("\n       1     3.9300      21372.      83993.    \n"), std::string::npos)
      << lines;
}

// Two steps growing by 1.01 over a period 110 long: the reservoirs form the period's length as
// 1/(1 - 1.01) x (1 - 1.01^2) x DELT, 110.000092 in single precision (the specified heads'
// order of the same factors gives 110.000099).
TEST(ReservoirReadPrepare, PeriodLengthInTheReservoirsOrder) {
  StressModel m(1, 1, 1, "res_length");
  Reservoir res;
  m.input(kRES, 12,
          i10(1) + i10(0) + i10(1) + "\nCONSTANT 1\nCONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\n"
              "       1.0       2.0\n");
  reservoirAllocate(m.sim, res);
  m.createPool();
  startPeriod(m.sim, 1, 110, 2, 1.01f);
  reservoirReadPrepare(m.sim, res);
  EXPECT_EQ(m.sim.stepPeriodLength, 110.000092f);
}

// One column, stage 5, land surface 3, bed bottom 2.5 (thickness 0.5), bed conductance 4, over
// two layers; the cell each option reaches and its terms.
TEST(ReservoirTerms, FloodedColumnsLeakThroughTheirBed) {
  struct Case {
    const char* name;
    int option;
    std::vector<int> codes;  // layer 1, layer 2
    double head;
    float stage;
    int layer;  // the cell reached, 0 none
    float hcof, rhs, flow;
  };
  const Case cases[] = {
      {"AboveTheBedBottom", 1, {1, 1}, 4.0, 5, 1, -4, -20, 4},
      {"HeadAboveTheStage", 1, {1, 1}, 6.0, 5, 1, -4, -20, -4},
      {"AtTheBedBottom", 1, {1, 1}, 2.5, 5, 1, 0, -10, 10},
      {"BelowTheBedBottom", 1, {1, 1}, 0.0, 5, 1, 0, -10, 10},
      {"StageAtTheLandSurface", 1, {1, 1}, 0.0, 3, 0, 0, 0, 0},
      {"SpecifiedLayer", 2, {1, 1}, 4.0, 5, 2, -4, -20, 4},
      {"SpecifiedLayerInactive", 2, {1, 0}, 4.0, 5, 0, 0, 0, 0},
      {"HighestActive", 3, {1, 1}, 4.0, 5, 1, -4, -20, 4},
      {"HighestActiveBelowConstantHead", 3, {-1, 1}, 4.0, 5, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(2, 1, 1, std::string("res_terms_") + c.name);
    Reservoir res;
    std::string input = i10(1) + i10(0) + i10(c.option) + "\nCONSTANT 1\n";
    if (c.option == 2) input += "CONSTANT 2\n";
    input += "CONSTANT 3.0\nCONSTANT 2.0\nCONSTANT 0.5\n" + std::string(10, ' ') + "       5.0\n";
    // The top cell takes part in the map only while it is variable head when the map is read.
    load(m, res, input, {1}, {1});
    m.ibound(1, 1, 1) = c.codes[0];
    m.ibound(2, 1, 1) = c.codes[1];
    m.sim.view(res.stage)[0] = c.stage;
    for (int k = 1; k <= 2; ++k) m.head(k, 1, 1) = c.head;
    reservoirFormulate(m.sim, res);
    m.sim.DELT = 2;
    reservoirBudget(m.sim, res);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(m.hcof(k, 1, 1), k == c.layer ? c.hcof : 0.0f) << "layer " << k;
      EXPECT_EQ(m.rhs(k, 1, 1), k == c.layer ? c.rhs : 0.0f) << "layer " << k;
    }
    const BudgetEntry& e = m.sim.budget.entries[1];
    EXPECT_EQ(m.sim.budget.names[1], " RESERV. LEAKAGE");
    EXPECT_EQ(e.rateIn, c.flow > 0 ? c.flow : 0.0f);
    EXPECT_EQ(e.rateOut, c.flow < 0 ? -c.flow : 0.0f);
    EXPECT_EQ(e.cumulativeIn, c.flow > 0 ? 2 * c.flow : 0.0f);
  }
}

// The leakage of every flooded column goes to the budget file in whole-grid form, whatever the
// form asked for, and only at the steps that save.
TEST(ReservoirTerms, LeakageSavedOnTheWholeGrid) {
  for (int icbcfl : {0, 1, 2}) {
    SCOPED_TRACE(icbcfl);
    StressModel m(1, 1, 3, "res_saved_" + std::to_string(icbcfl));
    std::string name = m.binaryOutput(40);
    Reservoir res;
    load(m, res,
         i10(1) + i10(40) + i10(1) + "\nCONSTANT 1\nINTERNAL 1.0 (FREE) -1\n1 2 9\n"
             "CONSTANT 1.0\nCONSTANT 1.0\n       5.0       5.0\n",
         {1, 1, 1}, {1});
    m.sim.view(res.stage)[0] = 5;
    m.head(1, 1, 1) = 3;
    m.head(1, 1, 2) = 0;
    m.sim.ICBCFL = icbcfl;
    reservoirBudget(m.sim, res);
    m.sim.units.close(40);
    if (icbcfl == 0) {
      EXPECT_EQ(std::filesystem::file_size(name), 0u);
      continue;
    }
    std::vector<testing::BudgetRecord> records = testing::readBudgetRecords(name, 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].label, " RESERV. LEAKAGE");
    EXPECT_EQ(records[0].layerCount, 1);
    EXPECT_EQ(records[0].values, (std::vector<float>{2, 4, 0}));
  }
}

}  // namespace
}  // namespace aq
