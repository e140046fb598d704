// The shared list model through its four packages: first record and options, period reading
// with reuse, input errors, formulation, and the budget with its cell-by-cell modes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/framing.h"
#include "io/layout.h"
#include "list_packages.h"

namespace aq {
namespace {

using testing::ListPackage;
using testing::ListPackages;
using testing::StressModel;
using testing::expectPieces;
using testing::stopMessage;
using testing::trimLines;

// Runs the well, drain, river and general-head packages through their shared list model and checks
// the listing text, the stored records, the matrix terms and the budget. A case builds a small
// StressModel, feeds package input from a string, and works in a fixed order: allocate reads the
// first record and reserves space, createPool makes the storage, readPrepare reads a stress
// period, and formulate or budget then use the list. Boundary codes and heads are set after
// loading and before formulate or budget. Compact and whole-grid budget output is checked by
// closing the unit, reopening it and reading the records back.
std::string poolTotalLine(const Sim& sim) {
  return trimLines(formatLayout("(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)",
                                static_cast<int>(sim.pool.next - 1), 15000000));
}

// A first record with the listing it must produce, run against allocation alone, without a stress
// period.
struct FirstRecordCase {
  const char* name;
  ListPackage package;
  bool freeFormat;
  const char* record;
  const char* listing;  // after the banner's blank line, up to the pool total line
  // Floats held for one entry: layer, row and column, the package values, one per accepted
  // auxiliary name, and one more when CBC is given. Multiplied by the maximum number of entries it
  // gives the element count in the listing.
  int recordWidth;
};

TEST(PointListFirstRecord, OptionsAndReservation) {
  // Traced widths: wells start from 4 values, so two names and CBC give 7, and 10 wells take 70
  // elements. Five names and CBC give 10, or 50 for 5 wells; the sixth name is dropped but the CBC
  // after it still counts. Drains start from 5 and stay there because the unknown word junk ends
  // the option scan before CBC and AUX. Rivers start from 6, so one name and CBC give 8, or 32 for
  // 4 reaches.
  const FirstRecordCase cases[] = {
      {"FixedWellsOptionLoopStopsAtUnknownWord", ListPackage::Wells, false,
       "        10        -1 cbc  AUX iface Aux Flow0 xyz CBC",
       " WEL5 -- WELL PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
       " MAXIMUM OF   10 WELLS\n"
       " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0\n"
       " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS\n"
       " AUXILIARY WELL PARAMETER: IFACE\n"
       " AUXILIARY WELL PARAMETER: FLOW0\n"
       "         70 ELEMENTS IN X ARRAY ARE USED BY WEL\n",
       7},
      {"FreeWellsSixthNameIgnored", ListPackage::Wells, true,
       "5 40 aux a1 AUX A2 auxiliary A3 AUX A4 AUX A5 AUX A6 CBC",
       " WEL5 -- WELL PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
       " MAXIMUM OF    5 WELLS\n"
       " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 40\n"
       " AUXILIARY WELL PARAMETER: A1\n"
       " AUXILIARY WELL PARAMETER: A2\n"
       " AUXILIARY WELL PARAMETER: A3\n"
       " AUXILIARY WELL PARAMETER: A4\n"
       " AUXILIARY WELL PARAMETER: A5\n"
       " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS\n"
       "         50 ELEMENTS IN X ARRAY ARE USED BY WEL\n",
       10},
      {"FixedWordsBeforeColumn21AreCounts", ListPackage::Drains, false,
       "         3         0     junk CBC AUX X",
       " DRN5 -- DRAIN PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
       " MAXIMUM OF    3 DRAINS\n"
       "         15 ELEMENTS IN X ARRAY ARE USED BY DRN\n",
       5},
      {"LongNameCutTo16", ListPackage::Rivers, false,
       "         4         0AUXILIARY ABCDEFGHIJKLMNOPQRS CBCALLOCATE",
       " RIV5 -- RIVER PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
       " MAXIMUM OF    4 RIVER REACHES\n"
       " AUXILIARY RIVER PARAMETER: ABCDEFGHIJKLMNOP\n"
       " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS\n"
       "         32 ELEMENTS IN X ARRAY ARE USED BY RIV\n",
       8},
      {"GeneralHeadTexts", ListPackage::Bounds, true, "2 -3 Aux Depth",
       " GHB5 -- GHB PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 11\n"
       " MAXIMUM OF    2 HEAD-DEPENDENT BOUNDARY NODES\n"
       " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0\n"
       " AUXILIARY BOUNDARY PARAMETER: DEPTH\n"
       "         12 ELEMENTS IN X ARRAY ARE USED BY GHB\n",
       6},
  };
  for (const FirstRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model per case keeps pool use and listing text from carrying over, so the pool total
    // matches this one package.
    StressModel m(1, 2, 3, c.name);
    m.sim.freeFormat = c.freeFormat;
    ListPackages p;
    m.input(ListPackages::slot(c.package), 11, std::string(c.record) + "\n");
    p.allocate(m.sim, c.package);
    // The whole listing is compared, so an extra or missing option line fails as well as a wrong
    // one.
    EXPECT_EQ(trimLines(m.listing()), "\n" + std::string(c.listing) + poolTotalLine(m.sim));
    EXPECT_EQ(p.list(c.package).recordWidth, c.recordWidth);
    // The first record gives a maximum, not a count; the list stays empty until a period is read.
    EXPECT_EQ(p.list(c.package).count, 0);
  }
}

// 5,000,000 wells of 4 values need 20,000,000 elements, above the limit of 15,000,000. Allocation
// prints the warning and returns. createPool is not called here, so the test needs no storage of
// that size.
TEST(PointListFirstRecord, PoolBeyondTheLimitWarns) {
  StressModel m(1, 1, 1, "pool_warning");
  m.input(kWEL, 11, "   5000000         0\n");
  Well wel;
  wellAllocate(m.sim, wel);
  std::string text = m.listing();
  EXPECT_NE(text.find("  20000000 ELEMENTS IN X ARRAY ARE USED BY WEL\n"), std::string::npos);
  EXPECT_NE(text.find("\n    ***X ARRAY MUST BE DIMENSIONED LARGER***\n"), std::string::npos);
}

// The same data written in fixed and in free form; both must give identical listings and records.
struct PeriodCase {
  const char* name;
  bool freeFormat;
  const char* input;
};

// Three periods: two wells with auxiliary values, reuse, then an empty list.
TEST(PointListPeriods, ReadReuseAndEmptyList) {
  // The record width is 4 + 2 auxiliary values + 1 budget slot = 7. The second well leaves out its
  // auxiliary values, which must be stored as zeros. The count records 2, -1 and 0 mean read two
  // entries, keep the last list, and empty the list.
  const PeriodCase cases[] = {
      {"Fixed", false,
       "         3         0 AUX IFACE AUX QFACT CBC\n"
       "         2\n"
       "         1         1         2      -250       3 -0.5\n"
       "         2         3         1     1.0E6\n"
       "        -1\n"
       "         0\n"},
      {"Free", true,
       "3 0 AUX IFACE AUX QFACT CBC\n"
       "2 ignored words\n"
       "1 1 2 -250 3 -0.5\n"
       "2,3,1,1.0E6\n"
       "-1\n"
       "0\n"},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(2, 3, 2, std::string("periods_") + c.name);
    m.sim.freeFormat = c.freeFormat;
    ListPackages p;
    m.input(kWEL, 11, c.input);
    p.allocate(m.sim, ListPackage::Wells);
    // Allocation has only reserved positions so far; the pool has to exist before readPrepare can
    // store entries in it.
    m.createPool();
    // Remembering the listing length lets the next check see only the text that readPrepare adds.
    std::size_t mark = m.listing().size();
    p.readPrepare(m.sim, ListPackage::Wells);
    EXPECT_EQ(trimLines(m.listing(mark)),
              "\n\n     2 WELLS\n"
              "\n"
              " LAYER   ROW   COL   STRESS RATE   WELL NO.  IFACE             QFACT\n"
              " " + std::string(78, '-') + "\n"
              "    1      1     2    -250.00          1        3.0000          -0.50000\n"
              "    2      3     1    0.10000E+07      2       0.00000E+00       0.00000E+00\n");
    const PointList& list = p.wel.list;
    ASSERT_EQ(list.count, 2);
    // Records lie one after another in the pool, so the second starts at offset 7. The seventh
    // value of a record is its budget slot, which reading the list does not settle, so both
    // comparisons stop after six.
    std::span<const float> rec = m.sim.view(list.records);
    const std::vector<float> first(rec.begin(), rec.begin() + 6);
    EXPECT_EQ(first, (std::vector<float>{1, 1, 2, -250, 3, -0.5f}));
    const std::vector<float> second(rec.begin() + 7, rec.begin() + 13);
    EXPECT_EQ(second, (std::vector<float>{2, 3, 1, 1.0e6f, 0, 0}));

    // The input unit keeps its position between calls, so this call takes the next count record,
    // the -1. The period number is moved by hand because no time loop runs here.
    m.sim.periodIndex = 2;
    mark = m.listing().size();
    p.readPrepare(m.sim, ListPackage::Wells);
    // Compared without trimming, so the blank that makes up the first line is checked too.
    EXPECT_EQ(m.listing(mark), " \n REUSING WELLS FROM LAST STRESS PERIOD\n");
    // A negative count leaves the entries and their number as they were.
    EXPECT_EQ(list.count, 2);

    m.sim.periodIndex = 3;
    mark = m.listing().size();
    p.readPrepare(m.sim, ListPackage::Wells);
    EXPECT_EQ(trimLines(m.listing(mark)), "\n\n     0 WELLS\n");
    // Zero differs from -1: it replaces the previous list with an empty one.
    EXPECT_EQ(list.count, 0);
  }
}

// With no earlier period to reuse, the count is still the zero left by allocation. The message is
// printed all the same, and formulation has nothing to add to the right-hand side.
TEST(PointListPeriods, ReuseInTheFirstPeriodRunsWithoutEntries) {
  StressModel m(1, 1, 2, "first_reuse");
  ListPackages p;
  p.load(m, ListPackage::Drains, "         2         0\n        -1\n");
  EXPECT_NE(m.listing().find("\n REUSING DRAINS FROM LAST STRESS PERIOD\n"), std::string::npos);
  EXPECT_EQ(p.drn.list.count, 0);
  drainFormulate(m.sim, p.drn);
  EXPECT_EQ(m.rhs(1, 1, 1), 0.0f);
}

// A river record carries its auxiliary values from column 61, so they run past column 80.
TEST(PointListPeriods, AuxiliaryValuesBeyondColumn80) {
  // In fixed form six fields of 10 fill columns 1 to 60 and the third auxiliary value sits in
  // columns 81 to 90. In free form the 50 blanks push the values out to columns 66 to 95. A reader
  // that cut records at 80 characters would lose the last value in both.
  for (int freeFormat : {0, 1}) {
    SCOPED_TRACE(freeFormat);
    StressModel m(1, 1, 1, "long_record_" + std::to_string(freeFormat));
    m.sim.freeFormat = freeFormat;
    ListPackages p;
    std::string record = freeFormat ? "1 1 1 10. 3. 4." + std::string(50, ' ')
                                    : "         1         1         1       10.        3.        4.";
    p.load(m, ListPackage::Rivers,
           (freeFormat ? std::string("1 0") : std::string("         1         0")) +
               " AUX A AUX B AUX C\n1\n" + record + "     111.5     222.5    -333.5\n");
    std::span<const float> rec = m.sim.view(p.riv.list.records);
    // Without CBC the width is 6 + 3 = 9, so these nine values are the complete record.
    EXPECT_EQ(std::vector<float>(rec.begin(), rec.begin() + 9),
              (std::vector<float>{1, 1, 1, 10, 3, 4, 111.5f, 222.5f, -333.5f}));
  }
}

// Input that must stop the run, with the parts of the message that tell a user where the error
// lies.
struct ErrorCase {
  const char* name;
  ListPackage package;
  bool freeFormat;
  const char* input;
  std::vector<std::string> expected;  // pieces the message must hold
};

TEST(PointListErrors, BadInputStopsWithOneMessage) {
  // The cases follow the reading order: a bad first record, a bad or missing count, a count above
  // the maximum, then a bad entry. Entry messages carry the entry number, the count and the
  // period, so the second entry missing from a list of two is reported as entry 2 of 2.
  const ErrorCase cases[] = {
      {"TooManyWells", ListPackage::Wells, false, "         2         0\n         3\n",
       {"\n NWELLS(   3) IS GREATER THAN MXWELL(   2)"}},
      {"TooManyDrains", ListPackage::Drains, true, "2 0\n3\n",
       {"\n NDRAIN(   3) IS GREATER THAN MXDRN(   2)"}},
      {"TooManyReaches", ListPackage::Rivers, true, "2 0\n3\n",
       {"\n NRIVER(   3) IS GREATER THAN MXRIVR(   2)"}},
      {"TooManyBounds", ListPackage::Bounds, true, "2 0\n3\n",
       {"\n NBOUND(   3) IS GREATER THAN MXBND(   2)"}},
      {"LayerOutsideGrid", ListPackage::Wells, false,
       "         2         0\n         2\n"
       "         1         1         1        5.\n"
       "         2         1         1        5.\n",
       {" WEL ENTRY     2 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER     2, ROW     1,"
        " COLUMN     1",
        " THE GRID HAS     1 LAYERS,     2 ROWS AND     3 COLUMNS"}},
      {"ColumnZero", ListPackage::Bounds, true, "2 0\n1\n1 1 0 5.0 1.0\n",
       {" GHB ENTRY     1 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER     1, ROW     1,"
        " COLUMN     0"}},
      {"RowBeyondGrid", ListPackage::Rivers, false,
       "         2         0\n         1\n         1         3         1         1         1"
       "         0\n",
       {" RIV ENTRY     1 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER     1, ROW     3,"}},
      {"FixedFieldNotANumber", ListPackage::Wells, false,
       "         1         0\n         1\n         1         1         1       abc\n",
       {"abc", " WEL INPUT: ERROR IN ENTRY     1 OF     1 IN STRESS PERIOD   1"}},
      {"AuxiliaryNotANumber", ListPackage::Drains, false,
       "         1         0 AUX A\n         1\n"
       "         1         1         1        5.        1.  x1\n",
       {"ERROR CONVERTING \"x1\" TO A REAL NUMBER",
        " DRN INPUT: ERROR IN ENTRY     1 OF     1 IN STRESS PERIOD   1"}},
      {"FreeLayerNotAnInteger", ListPackage::Wells, true, "1 0\n1\n1.5 1 1 5\n",
       {"ERROR CONVERTING \"1.5\" TO AN INTEGER",
        " WEL INPUT: ERROR IN ENTRY     1 OF     1 IN STRESS PERIOD   1"}},
      {"EndOfFileInsideList", ListPackage::Wells, false,
       "         2         0\n         2\n         1         1         1        5.\n",
       {"END OF FILE ON UNIT 11", "WHERE WEL ENTRY     2 OF STRESS PERIOD   1 WAS EXPECTED",
        " WEL INPUT: ERROR IN ENTRY     2 OF     2 IN STRESS PERIOD   1"}},
      {"EndOfFileAtCount", ListPackage::Rivers, false, "         2         0\n",
       {"END OF FILE ON UNIT 11",
        " RIV INPUT: ERROR IN THE COUNT RECORD OF STRESS PERIOD   1"}},
      {"CountNotANumber", ListPackage::Bounds, true, "2 0\nabc\n",
       {" GHB INPUT: ERROR IN THE COUNT RECORD OF STRESS PERIOD   1"}},
      {"NegativeMaximum", ListPackage::Drains, false, "        -4         0\n",
       {"DRN INPUT ON UNIT 11", "THE MAXIMUM NUMBER OF ENTRIES        -4 IS NEGATIVE"}},
      {"EmptyFile", ListPackage::Wells, false, "",
       {"END OF FILE ON UNIT 11", " WEL INPUT: ERROR IN THE FIRST RECORD"}},
      {"MaximumNotANumber", ListPackage::Wells, true, "many 0\n",
       {"ERROR CONVERTING \"many\" TO AN INTEGER", " WEL INPUT: ERROR IN THE FIRST RECORD"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One layer, two rows and three columns differ on purpose: layer 2 would pass as a row and row
    // 3 would pass as a column, so a limit taken from the wrong dimension is noticed.
    StressModel m(1, 2, 3, std::string("errors_") + c.name);
    m.sim.freeFormat = c.freeFormat;
    ListPackages p;
    // The whole load runs inside the lambda, since a case may stop at the first record, the count
    // record or an entry.
    std::string message = stopMessage([&] { p.load(m, c.package, c.input); });
    expectPieces(message, c.expected);
  }
}

// One package record in free form; the test lists it twice in the variable-head cell (1,1,1),
// once in the constant-head cell (1,1,2) and once in the inactive cell (1,1,3).
struct TermCase {
  // For the terms below, flow = hcof x head - rhs, with positive flow entering the aquifer. For
  // RiverAboveBottom that is -3 x 6 + 30 = 12.
  const char* name;
  ListPackage package;
  const char* values;  // the package values after layer, row and column
  // Double precision matters: 5.0000001 would round to 5 in single precision, and the drain just
  // above its elevation would look as if it were exactly at it.
  double head;
  float hcof, rhs;  // one entry's terms in the variable-head cell
  float flow;       // one entry's budget flow
};

// Drain values are elevation and conductance: head 6 over elevation 5 with conductance 2 gives 2 x
// (5 - 6) = -2, and at or below the elevation nothing flows. River values are stage, conductance
// and bottom: once the head is at or below bottom 4 the flow stays at 3 x (10 - 4) = 18, so hcof
// is 0 and rhs is -18. Bound values are head and conductance, with no cutoff: 0.5 x (7 - 3) = 2.
const TermCase kTermCases[] = {
    {"WellPumping", ListPackage::Wells, "-250", 3.0, 0, 250, -250},
    {"WellInjecting", ListPackage::Wells, "40", 3.0, 0, -40, 40},
    {"WellRateZero", ListPackage::Wells, "0", 3.0, 0, 0, 0},
    {"DrainAboveElevation", ListPackage::Drains, "5 2", 6.0, -2, -10, -2},
    {"DrainAtElevation", ListPackage::Drains, "5 2", 5.0, 0, 0, 0},
    {"DrainBelowElevation", ListPackage::Drains, "5 2", 4.0, 0, 0, 0},
    {"DrainJustAboveElevation", ListPackage::Drains, "5 2", 5.0000001, -2, -10, -2e-7f},
    // Even a drain that would feed the aquifer reports its flow only as (negative) outflow.
    {"DrainNegativeConductance", ListPackage::Drains, "5 -2", 6.0, 2, 10, 2},
    {"RiverAboveBottom", ListPackage::Rivers, "10 3 4", 6.0, -3, -30, 12},
    {"RiverHeadAboveStage", ListPackage::Rivers, "10 3 4", 11.0, -3, -30, -3},
    {"RiverHeadAtBottom", ListPackage::Rivers, "10 3 4", 4.0, 0, -18, 18},
    {"RiverHeadBelowBottom", ListPackage::Rivers, "10 3 4", 2.0, 0, -18, 18},
    {"RiverStageBelowBottom", ListPackage::Rivers, "3 3 4", 2.0, 0, 3, -3},
    {"BoundHigherThanHead", ListPackage::Bounds, "7 0.5", 3.0, -0.5f, -3.5f, 2},
    {"BoundEqualsHead", ListPackage::Bounds, "7 0.5", 7.0, -0.5f, -3.5f, 0},
    {"BoundBelowHead", ListPackage::Bounds, "7 0.5", 9.0, -0.5f, -3.5f, -1},
};

// Builds the period input: a count of 4, then the four entries. The leading blank keeps the column
// number apart from the first value, so "5 2" yields "1 1 1 5 2".
std::string fourEntries(const char* values) {
  std::string v = std::string(" ") + values + "\n";
  return "4\n1 1 1" + v + "1 1 1" + v + "1 1 2" + v + "1 1 3" + v;
}

// All three cells get the same head, so the boundary code is the one thing that can keep an entry
// in the second or third cell from acting.
void setCells(StressModel& m, double head) {
  m.head(1, 1, 1) = head;
  m.head(1, 1, 2) = head;
  m.head(1, 1, 3) = head;
  m.ibound(1, 1, 2) = -1;
  m.ibound(1, 1, 3) = 0;
}

TEST(PointListTerms, FormulateAddsOnlyToVariableHeadCells) {
  for (const TermCase& c : kTermCases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("formulate_") + c.name);
    m.sim.freeFormat = 1;
    ListPackages p;
    p.load(m, c.package, "4 0\n" + fourEntries(c.values));
    setCells(m, c.head);
    p.formulate(m.sim, c.package);
    // Two entries share this cell, so the terms must add up; overwriting would leave half the
    // expected value.
    EXPECT_FLOAT_EQ(m.hcof(1, 1, 1), 2 * c.hcof);
    EXPECT_FLOAT_EQ(m.rhs(1, 1, 1), 2 * c.rhs);
    for (int col = 2; col <= 3; ++col) {
      EXPECT_EQ(m.hcof(1, 1, col), 0.0f);
      EXPECT_EQ(m.rhs(1, 1, col), 0.0f);
    }
  }
}

// Uses the same cases as the formulation test, so the terms and the reported flows are held to one
// table.
TEST(PointListTerms, BudgetSplitsFlowsAndFillsSlots) {
  for (const TermCase& c : kTermCases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 3, std::string("budget_") + c.name);
    m.sim.freeFormat = 1;
    // A step length other than 1 separates rates from cumulative volumes: a well of -250 listed
    // twice gives a rate out of 500 and a volume out of 1000.
    m.sim.DELT = 2.0f;
    ListPackages p;
    // CBC widens each record by the slot that budget fills with the entry's flow.
    p.load(m, c.package, "4 0 CBC\n" + fourEntries(c.values));
    setCells(m, c.head);
    p.budget(m.sim, c.package);
    const bool drain = c.package == ListPackage::Drains;
    // Drain flow is booked as outflow whatever its sign. With conductance -2 and flow 2 the
    // expected rate out is -4 and the rate in stays 0.
    const float in = (!drain && c.flow > 0) ? 2 * c.flow : 0.0f;
    const float out = drain ? -2 * c.flow : (c.flow < 0 ? -2 * c.flow : 0.0f);
    // Budget entries count from 1, so the first package takes entry 1 and leaves nextEntry at 2.
    const BudgetEntry& e = m.sim.budget.entries[1];
    EXPECT_FLOAT_EQ(e.rateIn, in);
    EXPECT_FLOAT_EQ(e.rateOut, out);
    EXPECT_FLOAT_EQ(e.cumulativeIn, 2 * in);
    EXPECT_FLOAT_EQ(e.cumulativeOut, 2 * out);
    EXPECT_EQ(m.sim.budget.nextEntry, 2);
    EXPECT_FLOAT_EQ(m.buff(1, 1, 1), 2 * c.flow);
    EXPECT_EQ(m.buff(1, 1, 2), 0.0f);
    const PointList& list = p.list(c.package);
    std::span<const float> rec = m.sim.view(list.records);
    // The flow slot is the last value of a record. For wells the width is 5, so the slots are at
    // 4, 9, 14 and 19; the last two belong to the constant-head and inactive cells and must hold
    // 0.
    const int w = list.recordWidth;
    EXPECT_FLOAT_EQ(rec[w - 1], c.flow);
    EXPECT_FLOAT_EQ(rec[2 * w - 1], c.flow);
    EXPECT_EQ(rec[3 * w - 1], 0.0f);
    EXPECT_EQ(rec[4 * w - 1], 0.0f);
  }
}

// Labels are 16 characters wide and padded on the left. The list is empty, which shows that a
// package without entries still takes its budget entry, with zero rates.
TEST(PointListTerms, BudgetLabels) {
  const std::pair<ListPackage, const char*> cases[] = {
      {ListPackage::Wells, "           WELLS"},
      {ListPackage::Drains, "          DRAINS"},
      {ListPackage::Rivers, "   RIVER LEAKAGE"},
      {ListPackage::Bounds, " HEAD DEP BOUNDS"},
  };
  for (const auto& [package, label] : cases) {
    SCOPED_TRACE(label);
    StressModel m(1, 1, 1, std::string("label_") + std::to_string(static_cast<int>(package)));
    m.sim.freeFormat = 1;
    ListPackages p;
    p.load(m, package, "1 0\n0\n");
    p.budget(m.sim, package);
    EXPECT_EQ(m.sim.budget.names[1], label);
    EXPECT_EQ(m.sim.budget.entries[1].rateIn, 0.0f);
    EXPECT_EQ(m.sim.budget.entries[1].rateOut, 0.0f);
  }
}

// Wells -250 and 100 in cell 1, 30 in the constant-head cell 2.
const char* kThreeWells = "3\n1 1 1 -250\n1 1 1 100\n1 1 2 30\n";

// A negative unit number in the first record asks for printed flows, and ICBCFL decides whether
// this step prints them. The buffer and the budget totals must come out the same either way.
TEST(PointListBudgetModes, PrintedFlowsSkipCellsThatAreNotActive) {
  struct Case {
    const char* name;
    int icbcfl;
    const char* printed;
  };
  const Case cases[] = {
      {"Printed", 1,
       "\n            WELLS   PERIOD  1   STEP  1\n"
       " WELL   1   LAYER  1   ROW   1   COL   1   RATE   -250.000\n"
       " WELL   2   LAYER  1   ROW   1   COL   1   RATE    100.000\n"},
      {"NotThisStep", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 2, std::string("printed_") + c.name);
    m.sim.freeFormat = 1;
    ListPackages p;
    p.load(m, ListPackage::Wells, std::string("3 -1\n") + kThreeWells);
    m.ibound(1, 1, 2) = -1;
    m.sim.ICBCFL = c.icbcfl;
    std::size_t mark = m.listing().size();
    wellBudget(m.sim, p.wel);
    EXPECT_EQ(trimLines(m.listing(mark)), c.printed);
    // The buffer holds the net flow of the cell, -250 + 100 = -150, while the budget below keeps
    // 100 in and 250 out apart. The third well adds to neither, as its cell has constant head.
    EXPECT_FLOAT_EQ(m.buff(1, 1, 1), -150.0f);
    EXPECT_FLOAT_EQ(m.sim.budget.entries[1].rateIn, 100.0f);
    EXPECT_FLOAT_EQ(m.sim.budget.entries[1].rateOut, 250.0f);
  }
}

// The first record of a saved budget term. The label fills its 16 characters with no terminating
// null, so it must be turned into a string with an explicit length.
struct Header {
  std::int32_t step, period;
  char label[16];
  std::int32_t cols, rows, layers;
};

// The targets are filled one after another from a single record, so their order and sizes must
// match the order in which the fields were written.
Header readHeader(UnitFile& file) {
  Header h{};
  const BinaryTarget t[] = {{&h.step, 4}, {&h.period, 4}, {h.label, 16},
                            {&h.cols, 4}, {&h.rows, 4},   {&h.layers, 4}};
  readRecord(file, t);
  return h;
}

// Reads a record that holds a single value; T must have the same size as the value in the file.
template <class T>
T readScalar(UnitFile& file) {
  T v{};
  const BinaryTarget t{&v, sizeof v};
  readRecord(file, std::span<const BinaryTarget>(&t, 1));
  return v;
}

// With ICBCFL 2 the file holds a header, a time record, the entry count and one record per entry.
// An empty list still writes the first three, with a count of 0.
TEST(PointListBudgetModes, CompactListHoldsEveryEntry) {
  for (int count : {3, 0}) {
    SCOPED_TRACE(count);
    StressModel m(1, 1, 2, "compact_" + std::to_string(count));
    m.sim.freeFormat = 1;
    // The step and period numbers and the three times all differ, so fields written in the wrong
    // order show up.
    m.sim.DELT = 0.5f;
    m.sim.periodTime = 1.5f;
    m.sim.totalTime = 4.5f;
    m.sim.stepIndex = 3;
    m.sim.periodIndex = 2;
    std::string name = m.binaryOutput(40);
    ListPackages p;
    p.load(m, ListPackage::Wells, count ? std::string("3 40\n") + kThreeWells : "3 40\n0\n");
    m.ibound(1, 1, 2) = -1;
    m.sim.ICBCFL = 2;
    wellBudget(m.sim, p.wel);
    // Closing completes the file; opening it again as an existing one starts the reading from its
    // first record.
    m.sim.units.close(40);
    m.sim.units.open(40, name, FileForm::Unformatted, FileAccess::Sequential, 0, FileStatus::Old);
    UnitFile& file = m.sim.units.at(40);
    Header h = readHeader(file);
    EXPECT_EQ(h.step, 3);
    EXPECT_EQ(h.period, 2);
    EXPECT_EQ(std::string(h.label, 16), "           WELLS");
    // A negative layer count marks the compact form; the whole-grid form below has the real count,
    // 1.
    EXPECT_EQ(h.layers, -1);
    struct {
      std::int32_t code;
      float delt, periodTime, totalTime;
    } time{};
    // The struct is read as one block of 16 bytes, which works because its four members are 4
    // bytes each and leave no gaps.
    const BinaryTarget tt[] = {{&time, sizeof time}};
    readRecord(file, tt);
    EXPECT_EQ(time.code, 2);
    EXPECT_EQ(time.delt, 0.5f);
    EXPECT_EQ(time.totalTime, 4.5f);
    EXPECT_EQ(readScalar<std::int32_t>(file), count);
    // Cell number and flow of each well. The well in the constant-head cell keeps its record, with
    // flow 0, so the records agree with the count; printing leaves such a well out.
    const std::pair<int, float> items[] = {{1, -250.0f}, {1, 100.0f}, {2, 0.0f}};
    for (int k = 0; k < count; ++k) {
      struct {
        std::int32_t cell;
        float value;
      } item{};
      const BinaryTarget it[] = {{&item, sizeof item}};
      readRecord(file, it);
      EXPECT_EQ(item.cell, items[k].first);
      EXPECT_EQ(item.value, items[k].second);
    }
    // An empty target list asks only whether another record follows; there must be none after the
    // last entry.
    const BinaryTarget none{nullptr, 0};
    EXPECT_FALSE(readRecordIfAny(file, std::span<const BinaryTarget>(&none, 0)));
  }
}

// With ICBCFL 1 the flows are saved as one array over the grid. Unlike the compact form, an empty
// list writes nothing at all, not even a header.
TEST(PointListBudgetModes, WholeGridOnlyWhenEntriesExist) {
  for (int count : {3, 0}) {
    SCOPED_TRACE(count);
    StressModel m(1, 1, 2, "grid_" + std::to_string(count));
    m.sim.freeFormat = 1;
    std::string name = m.binaryOutput(40);
    ListPackages p;
    p.load(m, ListPackage::Wells, count ? std::string("3 40\n") + kThreeWells : "3 40\n0\n");
    m.ibound(1, 1, 2) = -1;
    m.sim.ICBCFL = 1;
    wellBudget(m.sim, p.wel);
    m.sim.units.close(40);
    if (count == 0) {
      EXPECT_EQ(std::filesystem::file_size(name), 0u);
      continue;
    }
    m.sim.units.open(40, name, FileForm::Unformatted, FileAccess::Sequential, 0, FileStatus::Old);
    UnitFile& file = m.sim.units.at(40);
    Header h = readHeader(file);
    EXPECT_EQ(h.layers, 1);
    EXPECT_EQ(h.cols, 2);
    // Starting from 1 proves that the zero expected for the second cell was read from the file.
    float values[2] = {1, 1};
    const BinaryTarget vt[] = {{values, sizeof values}};
    readRecord(file, vt);
    // Both wells of the first cell are merged here, -250 + 100, where the compact list keeps them
    // apart.
    EXPECT_EQ(values[0], -150.0f);
    EXPECT_EQ(values[1], 0.0f);
  }
}

}  // namespace
}  // namespace aq
