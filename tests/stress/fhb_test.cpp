// Specified flows and heads: the first record and the auxiliary variables, the data blocks
// read from the units their control records name, the rejected input, the values of each
// step, and the budget of the specified flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "io/layout.h"
#include "io/listing_text.h"
#include "stress/fhb.h"
#include "time_steps.h"

namespace aq {
namespace {

using testing::advanceClock;
using testing::expectPieces;
using testing::startPeriod;
using testing::stopMessage;
using testing::StressModel;
using testing::trimLines;

// Three times (read from unit 33 and doubled: 0, 3, 10), two flow cells with one auxiliary
// variable, two head cells (the first inactive) with one.
const char* kPackage =
    "3 2 2 1 -1 1 1\n"
    "conc 0.5\n"
    "Temp 1\n"
    "33 2.0 1\n"
    "12 1.0 1\n"
    "1 1 1 7 10 20 -30\n"
    "1 2 2 0 1 2 3\n"
    "12 1.0 1\n"
    "100 200 300\n"
    "4 5 6\n"
    "12 0.5 1\n"
    "1 1 3 0 5 6 7\n"
    "1 2 3 9 8 9 10\n"
    "12 1.0 0\n"
    "1 2 3\n"
    "4 5 6\n";

// `stale`, when nonzero, is put in the times and series before they are read, and 1 in the cell
// indices, as the uncleared pool may hold anything there.
void load(StressModel& m, Fhb& fhb, const std::string& package, const std::string& data,
          bool steadyRun = false, float stale = 0.0f) {
  // Unit 12 holds the package's own records and unit 33 the data file, so a control record can
  // send the reading of a block to either one. Both must be in place before fhbAllocate, which
  // reads the first record from unit 12.
  m.input(kFHB, 12, package);
  testing::writeFile(m.path("data33.txt"), data);
  m.sim.units.open(33, m.path("data33.txt"), FileForm::Formatted, FileAccess::Sequential, 0,
                   FileStatus::Old);
  fhbAllocate(m.sim, fhb, steadyRun);
  // A package without cells switches itself off in fhbAllocate. Loading then ends here, before the
  // pool is created and before any view of the package's arrays is asked for.
  if (!m.sim.active(kFHB)) return;
  m.createPool();
  m.ibound(1, 1, 3) = 0;
  // The fill has to come after createPool, which makes the storage the views point to, and before
  // fhbReadPrepare, which must overwrite it.
  if (stale != 0.0f) {
    for (auto values : {m.sim.view(fhb.times), m.sim.view(fhb.flowSeries)}) {
      std::fill(values.begin(), values.end(), stale);
    }
    // An index of 1 names a valid layer, row and column. A layer left out of a record would
    // therefore pass the grid check if the old value survived, and only a reader that puts 0 there
    // makes the cell fall outside the grid.
    for (auto cells : {m.sim.view(fhb.flowCells), m.sim.view(fhb.headCells)}) {
      std::fill(cells.begin(), cells.end(), 1);
    }
  }
  fhbReadPrepare(m.sim, fhb);
}

// Runs the whole input path on a grid of one layer, two rows and three columns, then compares the
// complete listing, the stored arrays and the cell marks. The two differ on purpose in one place:
// the inactive head cell is reported as ignored in the listing, yet its values are still stored.
TEST(FhbInput, ListingMarksAndSeries) {
  StressModel m(1, 2, 3, "fhb_listing");
  Fhb fhb;
  // The three times are spread over two records, so the reader has to go on to the next record
  // until it has them all. The factor 2.0 of the control record turns 0, 1.5 and 5 into 0, 3 and
  // 10.
  load(m, fhb, kPackage, "0 1.5\n5\n");
  // The pool total is formatted from the model's own counter, since the model may hold other
  // arrays in the pool as well. The counter points at the next free element, hence the 1 taken
  // off.
  const std::string poolTotal = trimLines(formatMessage(
      "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I8)", static_cast<int>(m.sim.pool.next - 1),
      15000000));
  // The 51 elements are 3 times, 8 indices and 12 series values for the flow cells, the same 8 and
  // 12 for the head cells, 6 current flow values (rate, budget slot and one variable for each of
  // two cells) and 2 current head variables. The values of TEMP are not listed because the third
  // field of their control record is 0.
  EXPECT_EQ(trimLines(m.listing()),
            "0FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96 INPUT READ FROM 12\n"
            " TOTAL OF    3 TIMES WILL BE USED TO DEFINE VARIATIONS IN FLOW AND HEAD.\n"
            " FLOW WILL BE SPECIFIED AT A TOTAL OF    2 CELLS.\n"
            " HEAD WILL BE SPECIFIED AT A TOTAL OF    2 CELLS.\n"
            " FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,\n"
            " SIMULATION IS TRANSIENT.\n"
            " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0\n"
            "  1 AUXILIARY VARIABLES FOR SPECIFIED-FLOW CELLS WILL\n"
            "  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.\n"
            "       NAME      WEIGHTING FACTOR\n"
            " --------------------------------\n"
            " CONC                   0.50\n"
            "  1 AUXILIARY VARIABLES FOR SPECIFIED-HEAD CELLS WILL\n"
            "  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.\n"
            "       NAME      WEIGHTING FACTOR\n"
            " --------------------------------\n"
            " TEMP                   1.00\n"
            "       51 ELEMENTS IN X ARRAY ARE USED BY FHB1\n"
            "" + poolTotal + "\n"
            " TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ ON UNIT  33 AND\n"
            " MULTIPLIED BY   2.000    .\n"
            "     3 TIMES FOR SPECIFYING FLOWS AND HEADS:\n"
            "                       1           2           3\n"
            "                 ------------------------------------\n"
            "                   0.0000E+00   3.000       10.00\n"
            "\n"
            " CELL INDICIES AND SPECIFIED-FLOW RATES WILL BE READ ON UNIT  12. RATES WILL\n"
            " BE MULTIPLIED BY   1.000    .\n"
            " LAYER  ROW  COL IAUX              FLOW RATES\n"
            " -------------------------------------------------------\n"
            "    1    1    1    7   10.00       20.00      -30.00\n"
            "    1    2    2    0   1.000       2.000       3.000\n"
            "\n"
            " CONC            FOR SPECIFIED-FLOW CELLS WILL BE READ ON UNIT  12.\n"
            " VALUES WILL BE MULTIPLIED BY   1.000    .\n"
            " LAYER  ROW  COL IAUX  CONC\n"
            " -------------------------------------------------------\n"
            "    1    1    1    7   100.0       200.0       300.0\n"
            "    1    2    2    0   4.000       5.000       6.000\n"
            "\n"
            " CELL INDICIES AND SPECIFIED-HEAD VALUES WILL BE READ ON UNIT  12. HEAD VALUES\n"
            " WILL BE MULTIPLIED BY  0.5000    .\n"
            " LAYER  ROW  COL IAUX             HEAD VALUES\n"
            " -------------------------------------------------------\n"
            " SPECIFIED-HEAD VALUE IGNORED AT ROW    1, COLUMN    3, AND LAYER    1.\n"
            "    1    2    3    9   4.000       4.500       5.000\n"
            "\n"
            " TEMP            FOR SPECIFIED-HEAD CELLS WILL BE READ ON UNIT  12.\n"
            " VALUES WILL BE MULTIPLIED BY   1.000    .\n");
  // Copies a pool view into a vector of its plain element type, so that float and integer arrays
  // can both be compared with a literal list.
  auto values = [&](auto array) {
    auto v = m.sim.view(array);
    return std::vector<std::decay_t<decltype(v[0])>>(v.begin(), v.end());
  };
  EXPECT_EQ(values(fhb.times), (std::vector<float>{0, 3, 10}));
  // Each cell takes four integers: layer, row, column and the IAUX number.
  EXPECT_EQ(values(fhb.flowCells), (std::vector<std::int32_t>{1, 1, 1, 7, 1, 2, 2, 0}));
  // The series are grouped by cell, not by block: the three rates of a cell are followed by the
  // three values of its variable, although the variable is read later from a block of its own. An
  // index into this array must step over 3 x (1 + 1) = 6 values to reach the next cell.
  EXPECT_EQ(values(fhb.flowSeries),
            (std::vector<float>{10, 20, -30, 100, 200, 300, 1, 2, 3, 4, 5, 6}));
  // Only the heads take the factor 0.5, so 5, 6, 7 become 2.5, 3, 3.5, while the variable keeps
  // its own factor of 1. The first three values belong to the inactive cell.
  EXPECT_EQ(values(fhb.headSeries),
            (std::vector<float>{2.5f, 3, 3.5f, 1, 2, 3, 4, 4.5f, 5, 4, 5, 6}));
  EXPECT_EQ(m.ibound(1, 1, 3), 0);  // reported and left inactive
  EXPECT_EQ(m.ibound(1, 2, 3), -1);
  EXPECT_EQ(m.ibound(1, 1, 1), 1);
}

TEST(FhbInput, NoCellsCancelThePackage) {
  StressModel m(1, 1, 1, "fhb_cancel");
  Fhb fhb;
  // Taken before loading, to show that a cancelled package leaves the pool counter where it was
  // and reserves nothing.
  const std::int64_t next = m.sim.pool.next;
  load(m, fhb, "2 0 0 0 0 0 0\n", "");
  EXPECT_EQ(trimLines(m.listing()),
            "0FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96 INPUT READ FROM 12\n"
            " SPECIFIED FLOW AND HEAD BOUNDARY OPTION CANCELLED.\n"
            " NO BOUNDARY CELLS WERE SPECIFIED.\n");
  EXPECT_FALSE(m.sim.active(kFHB));
  EXPECT_EQ(m.sim.pool.next, next);
}

TEST(FhbInput, BadInputStopsWithOneMessage) {
  struct Case {
    const char* name;
    std::string package, data;
    std::vector<std::string> expected;  // pieces the message must hold
  };
  // The fields are the numbers of times, flow cells and head cells, the steady-state option, the
  // budget flag, and the numbers of flow and head variables. Cases built on this record need a
  // control record for the times and one for the flow cell.
  const std::string oneFlowCell = "2 1 0 0 0 0 0\n";
  const Case cases[] = {
      {"NotEnoughTimes", "0 1 0 0 0 0 0\n", "",
       {" SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR FHB1 PACKAGE."}},
      {"NegativeHeadCells", "2 1 -1 0 0 0 0\n", "",
       {"FHB INPUT, FIRST RECORD: THE NUMBER OF SPECIFIED-HEAD CELLS        -1 IS NEGATIVE"}},
      {"SixAuxiliaryVariables", "2 0 1 0 0 0 6\n", "",
       {" ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB."}},
      {"WeightAboveOne", "2 1 0 0 0 1 0\nconc 1.5\n", "",
       {" Aborting. Weights for Auxiliary variables cannot\n"
        " be less than 0.0 or greater than 1.0."}},
      {"WeightNotANumber", "2 1 0 0 0 1 0\nconc half\n", "",
       {"\"half\"", "FHB INPUT: ERROR IN AUXILIARY VARIABLE 1 OF THE SPECIFIED-FLOW CELLS"}},
      {"FirstRecordShort", "2 1 0\n", "", {"END OF FILE", "FHB INPUT: ERROR IN THE FIRST RECORD"}},
      {"FirstTimeNotZero", oneFlowCell + "33 1 0\n", "1 2\n",
       {" STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING."}},
      {"NotZeroAndDecreasing", "3 1 0 0 0 0 0\n33 1 0\n", "1 5 2\n",
       {" STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING.\n"
        " TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING."}},
      {"SecondTimeEqualsTheFirst", "3 1 0 0 0 0 0\n33 1 0\n", "0 0 5\n",
       {"FHB INPUT: SPECIFIED TIME 2 EQUALS TIME 1 (  0.0000E+00): THE FIRST INTERVAL"}},
      {"LastTwoTimesEqual", "3 1 0 0 0 0 0\n33 1 0\n", "0 5 5\n",
       {"FHB INPUT: THE LAST TWO SPECIFIED TIMES,    2 AND    3, ARE BOTH   5.000",
        "\n FHB INPUT: THE SPECIFIED TIMES READ FROM UNIT 33"}},
      {"TimesUnitNotOpen", oneFlowCell + "44 1 0\n", "",
       {"FHB INPUT: UNIT  44 NAMED BY THE CONTROL RECORD OF THE SPECIFIED TIMES IS NOT OPEN"}},
      {"FlowCellOutsideTheGrid", oneFlowCell + "33 1 0\n33 1 0\n", "0 1\n1 1 4 0 5 5\n",
       {" FHB SPECIFIED-FLOW CELL     1 LIES OUTSIDE THE GRID: LAYER     1, ROW     1, COLUMN"
        "     4",
        " READ FROM UNIT 33", ", LINE     2"}},
      {"HeadCellOutsideTheGrid", "2 0 2 0 0 0 0\n33 1 0\n33 1 0\n",
       "0 1\n1 1 1 0 5 5\n2 1 1 0 5 5\n",
       {" FHB SPECIFIED-HEAD CELL     2 LIES OUTSIDE THE GRID: LAYER     2, ROW     1"}},
      {"RateNotANumber", oneFlowCell + "33 1 0\n33 1 0\n", "0 1\n1 1 1 0 abc 5\n",
       {"\"abc\"", "FHB INPUT: ERROR IN SPECIFIED-FLOW CELL     1 OF     1"}},
      {"EndOfFileInsideASeries", oneFlowCell + "33 1 0\n33 1 0\n", "0 1\n1 1 1 0 5\n",
       {"END OF FILE", "FHB INPUT: ERROR IN SPECIFIED-FLOW CELL     1 OF     1"}},
      {"VariableCutShort", "2 1 0 0 0 1 0\nconc 1\n33 1 0\n33 1 0\n33 1 0\n",
       "0 1\n1 1 1 0 5 5\n7\n",
       {"END OF FILE",
        "FHB INPUT: ERROR IN VARIABLE CONC             OF SPECIFIED-FLOW CELL     1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("fhb_error_") + c.name);
    Fhb fhb;
    // The whole load runs inside the call, since a case may be refused while the first records are
    // read or only later in the data blocks.
    std::string message = stopMessage([&] { load(m, fhb, c.package, c.data); });
    expectPieces(message, c.expected);
  }
}

// Values that a record leaves out, by a null value or by a slash, read as 0 whatever the
// package's cells held before: a third time of 0 after 10 is refused, a rate left out is 0,
// a layer left out puts the cell outside the grid.
TEST(FhbInput, ValuesLeftOutReadAsZero) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<float> series;  // the flow cell's rates; empty when the input is refused
    const char* message;
  };
  // In the first case the third time would stay at the stale 50 if it were not cleared, and 0, 10,
  // 50 would be accepted as increasing. Cleared to 0 it is refused.
  const Case cases[] = {
      {"SlashInTheTimes", "0 10 /\n1 1 1 0 1 2 3\n", {},
       " TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING."},
      {"NullRate", "0 1 2\n1 1 1 0 5,,7\n", {5, 0, 7}, ""},
      {"SlashInTheRates", "0 1 2\n1 1 1 0 5 /\n", {5, 0, 0}, ""},
      {"NullLayer", "0 1 2\n,1 1 0 5 6 7\n", {}, "LIES OUTSIDE THE GRID: LAYER     0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("fhb_left_out_") + c.name);
    Fhb fhb;
    // Both control records name unit 33, so the times and then the flow cell are taken one after
    // the other from the same data text.
    const std::string package = "3 1 0 0 0 0 0\n33 1 0\n33 1 0\n";
    // An empty series marks a case that must stop, so its load has to run under stopMessage and
    // there is no array to compare afterwards.
    if (c.series.empty()) {
      const std::string message = stopMessage([&] { load(m, fhb, package, c.data, false, 50); });
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      continue;
    }
    load(m, fhb, package, c.data, false, 50);
    std::span<const float> series = m.sim.view(fhb.flowSeries);
    EXPECT_EQ(std::vector<float>(series.begin(), series.end()), c.series);
  }
}

// Times 0, 4, 8. Flow cell (1,1,1) with rates 0, 8, 0 and two variables equal to the time,
// sampled at the start (weight 0) and at the end (weight 1) of the step; head cell (1,1,2)
// with heads 10, 14, 6 and a variable equal to the time sampled in mid-step. The step ends at
// 5 and is 3 long.
const char* kSeries =
    "3 1 1 OPTION 0 2 1\n"
    "atStart 0\natEnd 1\nmiddle 0.5\n"
    "33 1 0\n33 1 0\n33 1 0\n33 1 0\n33 1 0\n33 1 0\n";
// The blocks follow the order of the six control records: times, flow cell, its two variables,
// head cell, its variable.
const char* kSeriesData = "0 4 8\n1 1 1 0 0 8 0\n0 4 8\n0 4 8\n1 1 2 0 10 14 6\n0 4 8\n";

TEST(FhbAdvance, ValuesOfTheStep) {
  struct Case {
    const char* name;
    bool steadyRun;
    int steadyOption;
    // The step runs from 5 - 3 = 2 to 5. The rate is a mean over the step, but the head is the
    // value at its end: 14 + (6 - 14) x (5 - 4) / 4 = 12. The variables are taken at 2 + weight x
    // 3, which gives 2, 5 and 3.5 for the weights 0, 1 and 0.5.
    float rate, atStart, atEnd, head, middle;
    const char* optionLines;  // as the listing states the steady-state option
  };
  // Rates 4 at 2, 8 at 4, 6 at 5: the mean of the two trapezoids (12 + 7) over 3.
  const Case cases[] = {
      {"Transient", false, 0, 19.0f / 3, 2, 5, 12, 3.5f,
       " FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,\n SIMULATION IS TRANSIENT.\n"},
      {"SteadyInterpolated", true, 1, 19.0f / 3, 2, 5, 12, 3.5f,
       " FLOW, HEAD, AND AUX VARIABLES WILL BE INTERPOLATED\n IN STEADY-STATE SIMULATIONS.\n"},
      {"SteadyFirstTime", true, 0, 0, 0, 0, 10, 0,
       " FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE\n USED IN STEADY-STATE SIMULATIONS.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 2, std::string("fhb_advance_") + c.name);
    Fhb fhb;
    // The word in the fourth field is only a marker that is replaced by the number of the case, so
    // the runs share all other input.
    std::string package = kSeries;
    package.replace(package.find("OPTION"), 6, std::to_string(c.steadyOption));
    load(m, fhb, package, kSeriesData, c.steadyRun);
    EXPECT_NE(trimLines(m.listing()).find(c.optionLines), std::string::npos);
    EXPECT_EQ(m.ibound(1, 1, 2), -1);
    // totalTime is the end of the step, not its start, and DELT its length. Both must be set
    // before fhbAdvance, which derives the interval from them.
    m.sim.totalTime = 5;
    m.sim.DELT = 3;
    fhbAdvance(m.sim, fhb);
    // For each flow cell the current values are the rate, the budget slot and then the variables,
    // so the two variables of the only cell are at 2 and 3.
    std::span<const float> current = m.sim.view(fhb.flowCurrent);
    EXPECT_FLOAT_EQ(current[0], c.rate);
    EXPECT_FLOAT_EQ(current[2], c.atStart);
    EXPECT_FLOAT_EQ(current[3], c.atEnd);
    EXPECT_EQ(m.head(1, 1, 2), static_cast<double>(c.head));
    EXPECT_EQ(m.headOld(1, 1, 2), c.head);
    EXPECT_FLOAT_EQ(m.sim.view(fhb.headAuxCurrent)[0], c.middle);
    // Formulation uses the rate left by fhbAdvance and subtracts it from the right-hand side, so a
    // flow into the cell appears there as a negative term.
    fhbFormulate(m.sim, fhb);
    EXPECT_FLOAT_EQ(m.rhs(1, 1, 1), -c.rate);
    EXPECT_EQ(m.rhs(1, 1, 2), 0.0f);  // a head cell takes no flow term
  }
}

TEST(FhbAdvance, OneTimeHoldsForTheWholeRun) {
  StressModel m(1, 1, 2, "fhb_one_time");
  Fhb fhb;
  // With one time there is no interval to interpolate in, and the single value is used at any
  // time. The factor 2 of the flow block makes the rate -3 x 2 = -6.
  load(m, fhb, "1 1 1 0 0 0 0\n33 1 0\n33 2 0\n33 1 0\n", "0\n1 1 1 0 -3\n1 1 2 0 9\n");
  for (float end : {1.0f, 50.0f}) {
    m.sim.totalTime = end;
    fhbAdvance(m.sim, fhb);
    EXPECT_EQ(m.sim.view(fhb.flowCurrent)[0], -6.0f);
    EXPECT_EQ(m.head(1, 1, 2), 9.0);
  }
}

// Flow cells in a variable-head, a constant-head and an inactive cell, each with the rate -2
// at every time.
const char* kThreeFlowCells = "2 3 0 0 FLAG 0 0\n33 1 0\n33 1 0\n";
const char* kThreeFlowData = "0 1\n1 1 1 0 -2 -2\n1 1 2 0 -2 -2\n1 1 3 0 -2 -2\n";

TEST(FhbBudget, OnlyActiveCellsFlow) {
  struct Case {
    const char* name;
    int flag, icbcfl;
    const char* printed;
  };
  // A flag of -1 prints the flows when ICBCFL is not 0, and a flag of 0 prints none. The budget
  // totals checked below are the same in all three cases, so they must not depend on printing.
  const Case cases[] = {
      {"Printed", -1, 1,
       "0 SPECIFIED FLOWS   PERIOD  2   STEP  3 SEQ NO   1   LAYER  1   ROW    1   COL   1"
       "   RATE  -2.000000    \n"},
      {"NotThisStep", -1, 0, ""},
      {"NoFlag", 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("fhb_budget_") + c.name);
    Fhb fhb;
    std::string package = kThreeFlowCells;
    package.replace(package.find("FLAG"), 4, std::to_string(c.flag));
    load(m, fhb, package, kThreeFlowData);
    // Set after loading, so the cell was accepted as an ordinary flow cell and its rate must be
    // dropped later because of its mark. The third cell is already inactive from the load.
    m.ibound(1, 1, 2) = -1;
    m.sim.totalTime = 0.5f;
    m.sim.DELT = 0.5f;
    m.sim.periodIndex = 2;
    m.sim.stepIndex = 3;
    m.sim.ICBCFL = c.icbcfl;
    fhbAdvance(m.sim, fhb);
    // Marks the end of the listing so far, so that only the text written by fhbBudget is compared.
    std::size_t mark = m.listing().size();
    fhbBudget(m.sim, fhb);
    EXPECT_EQ(m.listing(mark), c.printed);
    const BudgetEntry& e = m.sim.budget.entries[1];
    EXPECT_EQ(m.sim.budget.names[1], " SPECIFIED FLOWS");
    EXPECT_EQ(e.rateIn, 0.0f);
    // An outflow is entered as a positive amount on the outgoing side, while the buffer keeps the
    // sign. The cumulative volume is the rate times the step length, 2 x 0.5 = 1.
    EXPECT_EQ(e.rateOut, 2.0f);
    EXPECT_EQ(e.cumulativeOut, 1.0f);
    EXPECT_EQ(m.buff(1, 1, 1), -2.0f);
    EXPECT_EQ(m.buff(1, 1, 2), 0.0f);
    std::span<const float> current = m.sim.view(fhb.flowCurrent);
    EXPECT_EQ(current[1], -2.0f);  // the budget slot of each cell
    EXPECT_EQ(current[3], 0.0f);
    EXPECT_EQ(current[5], 0.0f);
  }
}

TEST(FhbBudget, SavedFlows) {
  for (int icbcfl : {1, 2}) {
    SCOPED_TRACE(icbcfl);
    StressModel m(1, 1, 3, "fhb_saved_" + std::to_string(icbcfl));
    std::string name = m.binaryOutput(40);
    Fhb fhb;
    std::string package = kThreeFlowCells;
    package.replace(package.find("FLAG"), 4, "40");
    load(m, fhb, package, kThreeFlowData);
    m.ibound(1, 1, 2) = -1;
    m.sim.totalTime = 0.5f;
    m.sim.DELT = 0.5f;
    m.sim.ICBCFL = icbcfl;
    fhbAdvance(m.sim, fhb);
    fhbBudget(m.sim, fhb);
    // The unit is closed before the file is read back, so that the records are completely written.
    m.sim.units.close(40);
    std::vector<testing::BudgetRecord> records = testing::readBudgetRecords(name, 3);
    // Stops the test when the count is wrong, because the checks below use the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].label, " SPECIFIED FLOWS");
    // Whole grid: the flows per cell; compact: every cell number with its flow.
    const std::vector<float> expected =
        icbcfl == 1 ? std::vector<float>{-2, 0, 0} : std::vector<float>{1, -2, 2, 0, 3, 0};
    EXPECT_EQ(records[0].values, expected);
  }
}

}  // namespace
}  // namespace aq
