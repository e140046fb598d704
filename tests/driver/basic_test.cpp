/*
 * Runs the basic package on small input files and checks the values it leaves in Sim and the text
 * it puts in the listing. The stages build on one another: define reads titles, dimensions and
 * options, allocate reserves arrays from those sizes, and the one-time input fills them once the
 * pool block exists. Stress setup then takes one period record per call, advance moves the clock
 * and formulate clears the equations. A test runs the stages before the one it looks at.
 */
#include "driver/basic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/basic_model.h"

namespace aq {
namespace {

using testing::basicInput;
using testing::BasicModelTest;
using testing::BasicRun;
using testing::stopOf;

// Fields right-justified in ten columns, as fixed-form records hold them.
std::string cols10(std::initializer_list<std::string> fields) {
  // A field may have at most ten characters: the subtraction is unsigned, so a longer one would
  // ask for an enormous run of blanks. An empty field gives ten blanks, read as 0.
  std::string line;
  for (const std::string& f : fields) line += std::string(10 - f.size(), ' ') + f;
  return line;
}

const std::string kConstantArrays = "CONSTANT 1\n" + cols10({"-999."}) + "\nCONSTANT 5.0\n";

using BasicDefineTest = BasicModelTest;

// Options match as whole words in either case, parted by commas or blanks: XSECTIN and freeform
// are near misses and leave their flags at 0. A time unit that is not a known code, such as 7 or
// -1, is stored as 0 and listed as undefined.
TEST_F(BasicDefineTest, OptionsInAnyCaseAndTheTimeUnit) {
  struct Case {
    const char* options;
    int timeUnit;
    int crossSection, chToCh, freeFormat;
    int shownTimeUnit;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"xsection,chtoch", 4, 1, 1, 0, 4,
       {" MODEL TIME UNIT IS DAYS\n", " CROSS SECTION OPTION IS SPECIFIED\n",
        " CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS\n"}},
      {"  ChToCh , XSECTIN  freeform", 1, 0, 1, 0, 1, {" MODEL TIME UNIT IS SECONDS\n"}},
      {"", 7, 0, 0, 0, 0, {" MODEL TIME UNITS ARE UNDEFINED\n"}},
      {"", -1, 0, 0, 0, 0, {" MODEL TIME UNITS ARE UNDEFINED\n"}},
      {"", 5, 0, 0, 0, 5, {" MODEL TIME UNIT IS YEARS\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    BasicRun r;
    std::string dims = cols10({"2", "1", "3", "4", std::to_string(c.timeUnit)});
    r.files(basicInput(dims, c.options, "", "", ""));
    r.define();
    EXPECT_EQ(r.sim.crossSection, c.crossSection);
    EXPECT_EQ(r.sim.chToChFlag, c.chToCh);
    EXPECT_EQ(r.sim.freeFormat, c.freeFormat);
    EXPECT_EQ(r.sim.timeUnit, c.shownTimeUnit);
    EXPECT_EQ(r.sim.numLayers, 2);
    EXPECT_EQ(r.sim.numRows, 1);
    EXPECT_EQ(r.sim.numCols, 3);
    EXPECT_EQ(r.sim.numPeriods, 4);
    EXPECT_EQ(r.sim.numCells, 6);
    std::string text = r.listing();
    EXPECT_NE(text.find("1                                 AQUIRON\n      VELDOR QUELLARION\n \n"
                        " FIRST TITLE LINE"),
              std::string::npos);
    EXPECT_NE(text.find("    2 LAYERS         1 ROWS         3 COLUMNS\n"
                        "   4 STRESS PERIOD(S) IN SIMULATION\n"),
              std::string::npos);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("FREE FORMAT"), std::string::npos);
  }
}

// The dimension record stands one line before the options record, yet FREE decides how it is
// split, so its numbers can be settled only once the option is known. Commas and repeated blanks
// both part words.
TEST_F(BasicDefineTest, FreeFormatDimensionsAreWords) {
  BasicRun r;
  r.files(basicInput("3, 4 5  2 4", "FREE", "", "", ""));
  r.define();
  EXPECT_EQ(r.sim.freeFormat, 1);
  EXPECT_EQ(r.sim.numLayers, 3);
  EXPECT_EQ(r.sim.numRows, 4);
  EXPECT_EQ(r.sim.numCols, 5);
  EXPECT_EQ(r.sim.numPeriods, 2);
  EXPECT_EQ(r.sim.timeUnit, 4);
  EXPECT_EQ(r.sim.numCells, 60);
  EXPECT_EQ(r.sim.pool.next, 1);
  // The 17 characters of the title are followed by 63 blanks: a title is listed at a full 80
  // columns.
  EXPECT_NE(r.listing().find(" SECOND TITLE LINE" + std::string(63, ' ') +
                           "\n THE FREE FORMAT OPTION HAS BEEN SELECTED\n"),
            std::string::npos);
}

// Define refuses these sizes before allocate can use them. 2000 x 2000 x 2000 is 8,000,000,000,
// past what a 32-bit count holds, and must not wrap to a size that looks valid. A blank field
// counts as 0 and fails the minimum of 1, and 1.5 is refused instead of truncated.
TEST_F(BasicDefineTest, BadDimensionRecordsStopNamingTheFileAndLine) {
  struct Case {
    const char* what;
    std::string bas;
    std::vector<std::string> message;
  };
  const std::string where = "LINE 3 OF UNIT 1 (m.bas)";
  const Case cases[] = {
      {"no layers", basicInput(cols10({"0", "1", "1", "1"}), "", "", "", ""),
       {where, "NUMBER OF LAYERS MUST BE AT LEAST 1; IT IS 0"}},
      {"negative rows", basicInput(cols10({"1", "-2", "1", "1"}), "", "", "", ""),
       {where, "NUMBER OF ROWS MUST BE AT LEAST 1; IT IS -2"}},
      {"no columns", basicInput(cols10({"1", "1", "", "1"}), "", "", "", ""),
       {where, "NUMBER OF COLUMNS MUST BE AT LEAST 1; IT IS 0"}},
      {"no stress period", basicInput(cols10({"1", "1", "1", "0"}), "", "", "", ""),
       {where, "NUMBER OF STRESS PERIODS MUST BE AT LEAST 1"}},
      {"cell count beyond 32 bits", basicInput("2000 2000 2000 1", "free", "", "", ""),
       {where, "2000 LAYERS, 2000 ROWS AND 2000 COLUMNS HAS MORE THAN 2147483647 CELLS"}},
      {"cross section of two rows", basicInput(cols10({"2", "2", "3", "1"}), "XSECTION", "", "", ""),
       {where, "ONE ROW; THE NUMBER OF ROWS IS 2"}},
      {"fixed field not an integer", basicInput(cols10({"1", "1.5", "3", "1"}), "", "", "", ""),
       {"LINE 3 OF UNIT 1 (m.bas)", "\"       1.5\"", "DIMENSION RECORD"}},
      {"free word not an integer", basicInput("1 2 x 1", "FREE", "", "", ""),
       {"FILE UNIT   1 : ERROR CONVERTING \"x\" TO AN INTEGER IN LINE:", "1 2 x 1"}},
      {"end of file before the options", "TITLE\nTITLE\n" + cols10({"1", "1", "1", "1"}) + "\n",
       {"END OF FILE ON UNIT 1 (m.bas)", "OPTIONS RECORD"}},
      {"end of file in the title", "TITLE\n", {"END OF FILE ON UNIT 1 (m.bas)", "SECOND TITLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicRun r;
    r.files(c.bas);
    auto stop = stopOf([&] { r.define(); });
    ASSERT_TRUE(stop.has_value());
    for (const std::string& part : c.message) {
      EXPECT_NE(stop->message.find(part), std::string::npos) << stop->message;
    }
    // A stop may name the listing by the kListing constant or by the unit the name file gave it;
    // either will do here.
    EXPECT_TRUE(stop->unit == kListing || stop->unit == r.sim.listUnit) << stop->unit;
  }
}

using BasicAllocateTest = BasicModelTest;

// Without options the model takes 219 cells; one option adds a 24-cell array for 243, and both
// make 267. The case 3, -1 shows that a nonzero value turns an option on, whatever its size or
// sign.
TEST_F(BasicAllocateTest, ReservesTheBasicArraysWithTheStorageOptions) {
  struct Case {
    int iapart, istrt;
    int cells;
    std::vector<std::string> lines;
  };
  // 2 layers of 3 rows by 4 columns: 8 x 24 + 12 + 4 + 3 + 8 cells, plus 24 per option.
  const Case cases[] = {
      {0, 0, 219,
       {" ARRAYS RHS AND BUFF WILL SHARE MEMORY\n",
        " INITIAL HEAD WILL NOT BE KEPT THROUGHOUT THE SIMULATION, WHICH MEANS\n"
        " DRAWDOWN CANNOT BE CALCULATED\n"}},
      {1, 0, 243, {" ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS\n"}},
      {0, 1, 243, {" INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION\n"}},
      {3, -1, 267, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iapart * 10 + c.istrt);
    BasicRun r;
    r.files(basicInput(cols10({"2", "3", "4", "1"}), "",
                     cols10({std::to_string(c.iapart), std::to_string(c.istrt)}), "", ""));
    r.define();
    basicAllocate(r.sim, r.bas);
    const BasicArrays& a = r.sim.arrays;
    EXPECT_EQ(r.sim.pool.next - 1, c.cells);
    EXPECT_EQ(a.headNew.offset, 1);
    // Heads in headNew are doubles of two cells: 24 of them fill cells 1 to 48, so headOld starts
    // at 49.
    EXPECT_EQ(a.headOld.offset, 49);
    EXPECT_EQ(a.condLower.count, 12u);
    EXPECT_EQ(a.IOFLG.count, 8u);
    // With IAPART 0 BUFF lies on the cells of RHS and adds none of its own.
    EXPECT_EQ(a.BUFF.offset == a.RHS.offset, c.iapart == 0);
    EXPECT_EQ(a.BUFF.count, 24u);
    EXPECT_EQ(a.startHead.reserved(), c.istrt != 0);
    std::string text = r.listing();
    EXPECT_NE(text.find(" \n BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  "
                        "1\n"),
              std::string::npos);
    std::string used = std::to_string(c.cells);
    used = std::string(10 - used.size(), ' ') + used;
    EXPECT_NE(text.find(" " + used + " ELEMENTS IN X ARRAY ARE USED BY BAS\n " + used +
                        " ELEMENTS OF X ARRAY USED OUT OF   15000000\n"),
              std::string::npos);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("DIMENSIONED LARGER"), std::string::npos);
  }
}

TEST_F(BasicAllocateTest, AModelBeyondThePoolLimitIsReportedAndGoesOn) {
  BasicRun r;
  // 1 layer of 1,000 x 2,000 cells: 8,000,000 + 3,000 + 4 cells, one option more is too many.
  r.files(basicInput(cols10({"1", "1000", "2000", "1"}), "", cols10({"1", "0"}), "", ""));
  r.define();
  basicAllocate(r.sim, r.bas);
  // 8 x 2,000,000 cells, 2,000,000 more for the separate BUFF, 1,000 + 2,000 for rows and columns
  // and 4 flags; a single layer needs no condLower. Allocate lists the excess and returns instead
  // of stopping.
  EXPECT_EQ(r.sim.pool.next - 1, 18'003'004);
  EXPECT_NE(r.listing().find("   18003004 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
                           "    ***X ARRAY MUST BE DIMENSIONED LARGER***\n"),
            std::string::npos);
}

using BasicReadPrepareTest = BasicModelTest;

TEST_F(BasicReadPrepareTest, NoFlowCellsTakeTheNoFlowHeadFromTheStart) {
  BasicRun r;
  r.files(basicInput(cols10({"2", "1", "3", "1"}), "", cols10({"0", "1"}),
                   "INTERNAL 1 (FREE) -1\n1 0 -1\nINTERNAL 1 (FREE) -1\n0 1 1\n" + cols10({"1.1"}) +
                       "\nINTERNAL 1.0 (FREE) -1\n10.5 11.5 12.5\nCONSTANT 7.25\n",
                   ""));
  r.prepare();
  auto headNew = r.sim.view(r.sim.arrays.headNew);
  auto headOld = r.sim.view(r.sim.arrays.headOld);
  auto start = r.sim.view(r.sim.arrays.startHead);
  // The no-flow head is held in single precision and then widened; a plain double 1.1 differs from
  // it and would fail the exact comparison.
  const double noFlow = static_cast<double>(1.1f);
  const std::vector<double> expectedNew = {10.5, noFlow, 12.5, noFlow, 7.25, 7.25};
  const std::vector<float> expectedOld = {10.5f, 11.5f, 12.5f, 7.25f, 7.25f, 7.25f};
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_EQ(headNew[c], expectedNew[c]) << c;
    EXPECT_EQ(headOld[c], expectedOld[c]) << c;
    EXPECT_EQ(start[c], expectedOld[c]) << c;
  }
  EXPECT_EQ(r.sim.noFlowHead, noFlow);
  std::string text = r.listing();
  EXPECT_NE(text.find("1\n FIRST TITLE LINE"), std::string::npos);
  EXPECT_NE(text.find(" \n AQUIFER HEAD WILL BE SET TO  1.1000     AT ALL NO-FLOW NODES (IBOUND=0).\n"),
            std::string::npos);
  EXPECT_NE(text.find("INITIAL HEAD =   7.250000     FOR LAYER   2\n"), std::string::npos);
}

// A cross section is one array of layers by columns: a single control record, then a row of values
// per layer. The cell at index 2 has boundary code 0 and takes the no-flow head 0.0 instead of its
// 3, while the constant-head cell, code -1, keeps its 4.
TEST_F(BasicReadPrepareTest, CrossSectionArraysAreReadAsOneSection) {
  BasicRun r;
  r.files(basicInput(cols10({"2", "1", "3", "1"}), "xsection free", "0 0",
                   "INTERNAL 1 (FREE) 3\n1 1 0\n-1 1 1\n0.0\nINTERNAL 1.0 (FREE) -1\n1 2 3\n4 5 6\n",
                   ""));
  r.prepare();
  auto ibound = r.sim.view(r.sim.arrays.IBOUND);
  auto headNew = r.sim.view(r.sim.arrays.headNew);
  EXPECT_EQ(std::vector<int>(ibound.begin(), ibound.end()), (std::vector<int>{1, 1, 0, -1, 1, 1}));
  EXPECT_EQ(std::vector<double>(headNew.begin(), headNew.end()),
            (std::vector<double>{1, 2, 0, 4, 5, 6}));
  std::string text = r.listing();
  EXPECT_NE(text.find("BOUNDARY ARRAY FOR CROSS SECTION\n"), std::string::npos);
  EXPECT_NE(text.find("INITIAL HEAD FOR CROSS SECTION\n"), std::string::npos);
  EXPECT_EQ(text.find("FOR LAYER"), std::string::npos);
}

// The stages are called one by one, not through prepare, so that stale amounts can be planted just
// before the one-time input.
TEST_F(BasicReadPrepareTest, ClearsTheCumulativeBudget) {
  BasicRun r;
  r.files(basicInput(cols10({"1", "1", "1", "1"}), "", "", kConstantArrays, ""));
  r.define();
  basicAllocate(r.sim, r.bas);
  ASSERT_TRUE(r.sim.pool.create());
  r.sim.budget.entries[3].cumulativeIn = 8;
  // Entry 40 lies beyond nextEntry, so clearing has to cover the whole table, not just the entries
  // in use.
  r.sim.budget.entries[40].cumulativeOut = 9;
  r.sim.budget.nextEntry = 5;
  basicReadPrepare(r.sim, r.bas);
  for (const BudgetEntry& e : r.sim.budget.entries) {
    EXPECT_EQ(e.cumulativeIn + e.cumulativeOut + e.rateIn + e.rateOut, 0.0f);
  }
}

using BasicTimeStepTest = BasicModelTest;

// With multiplier m and n steps, the first step is PERLEN x (1 - m) / (1 - m^n). For 7 3 2 that is
// 7 x 1 / 7 = 1, which then doubles to 2 and 4; for 1 2 0.5 it is 0.5 / 0.75 = 2/3, then 1/3. A
// multiplier of 1 divides the period evenly.
TEST_F(BasicTimeStepTest, StepLengthsFollowTheMultiplier) {
  struct Period {
    const char* record;
    std::vector<float> steps;
  };
  const Period periods[] = {
      {"10.0 4 1.0", {2.5f, 2.5f, 2.5f, 2.5f}},
      {"7 3 2", {1.0f, 2.0f, 4.0f}},
      {"3.0 1 1.5", {3.0f}},
      {"1 2 0.5", {2.0f / 3.0f, 1.0f / 3.0f}},
  };
  std::string records;
  for (const Period& p : periods) records += std::string(p.record) + "\n";
  BasicRun r;
  r.files(basicInput("1 1 2 4 4", "FREE", "0 0", kConstantArrays, records));
  r.prepare();
  float total = 0;
  // The loops run on Sim's own counters, because setup and advance learn the current period and
  // step from there. Setup restarts periodTime, while totalTime runs on to 10 + 7 + 3 + 1 = 21.
  for (r.sim.periodIndex = 1; r.sim.periodIndex <= 4; ++r.sim.periodIndex) {
    const Period& p = periods[r.sim.periodIndex - 1];
    SCOPED_TRACE(p.record);
    basicStressSetup(r.sim, r.bas);
    ASSERT_EQ(r.sim.numSteps, static_cast<int>(p.steps.size()));
    EXPECT_EQ(r.sim.periodTime, 0.0f);
    float periodLength = 0;
    for (r.sim.stepIndex = 1; r.sim.stepIndex <= r.sim.numSteps; ++r.sim.stepIndex) {
      basicAdvance(r.sim, r.bas);
      EXPECT_FLOAT_EQ(r.sim.DELT, p.steps[r.sim.stepIndex - 1]) << "step " << r.sim.stepIndex;
      periodLength += r.sim.DELT;
      total += r.sim.DELT;
      EXPECT_FLOAT_EQ(r.sim.periodTime, periodLength);
      EXPECT_FLOAT_EQ(r.sim.totalTime, total);
    }
    EXPECT_FLOAT_EQ(r.sim.periodTime, r.sim.PERLEN);
  }
  EXPECT_FLOAT_EQ(r.sim.totalTime, 21.0f);
  EXPECT_NE(r.listing().find("1\n                            STRESS PERIOD NO.   2, LENGTH =   7.000000    \n"
                           "                            ----------------------------------------------\n"
                           "\n                              NUMBER OF TIME STEPS =     3\n"
                           "\n                               MULTIPLIER FOR DELT =     2.000\n"
                           " \n                            INITIAL TIME STEP SIZE =   1.000000    \n"),
            std::string::npos);
}

// For the first case the formula gives 100 x 0.2 / (1.2^10 - 1) = 20 / 5.1917, about 3.852.
TEST(FirstStepLength, GeometricSeriesInExtendedPrecision) {
  // Steps that grow by 1.2 over ten steps add up to the period length.
  const float first = firstStepLength(100.0f, 10, 1.2f);
  EXPECT_FLOAT_EQ(first, static_cast<float>(100.0L * (1 - 1.2L) / (1 - std::pow(1.2L, 10))));
  double sum = 0, step = first;
  for (int i = 0; i < 10; ++i, step *= 1.2f) sum += step;
  EXPECT_NEAR(sum, 100.0, 1e-3);
  // A multiplier a hair from 1 must not lose the length to cancellation.
  EXPECT_NEAR(firstStepLength(10.0f, 4, 1.0000001f), 2.5f, 1e-5f);
  // At exactly 1 the series formula would be 0 / 0, so the length is divided evenly: 10 / 4.
  EXPECT_EQ(firstStepLength(10.0f, 4, 1.0f), 2.5f);
}

// Where a record breaks several rules, the order of the checks decides the message: 0 0 0 is
// reported for its step count, -5 1 0 for its length. The last three pass those checks, but their
// first step is too small for a float: about 4E-177, 1E-88 and 1E-38. The last is not zero, yet it
// lies under the smallest normal float, about 1.18E-38, and is refused too.
TEST_F(BasicTimeStepTest, BadPeriodRecordsStopTheRun) {
  struct Case {
    const char* record;
    std::string message;
  };
  const Case cases[] = {
      {"10 0 1", " \n THERE MUST BE AT LEAST ONE TIME STEP"},
      {"0 0 0", " \n THERE MUST BE AT LEAST ONE TIME STEP"},
      {"0 1 1", " \n PERLEN MUST BE GREATER THAN 0.0"},
      {"-5 1 0", " \n PERLEN MUST BE GREATER THAN 0.0"},
      {"10 1 0", " \n TSMULT MUST BE GREATER THAN 0.0"},
      {"10 1 -2", " \n TSMULT MUST BE GREATER THAN 0.0"},
      {"1 1000 1.5", " \n THE FIRST TIME STEP OF STRESS PERIOD   1 HAS NO LENGTH IN SINGLE PRECISION:\n"
                     " PERLEN =   1.000000    , NUMBER OF TIME STEPS =       1000, TSMULT =   1.500000    "},
      {"100 4 1E30", " \n THE FIRST TIME STEP OF STRESS PERIOD   1 HAS NO LENGTH IN SINGLE PRECISION:\n"
                     " PERLEN =   100.0000    , NUMBER OF TIME STEPS =          4, TSMULT =  0.1000000E+31"},
      {"4E-38 4 1", " \n THE FIRST TIME STEP OF STRESS PERIOD   1 HAS NO LENGTH IN SINGLE PRECISION:\n"
                    " PERLEN =  0.4000000E-37, NUMBER OF TIME STEPS =          4, TSMULT =   1.000000    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    BasicRun r;
    r.files(basicInput("1 1 1 1 0", "FREE", "0 0", kConstantArrays, std::string(c.record) + "\n"));
    r.prepare();
    r.sim.periodIndex = 1;
    auto stop = stopOf([&] { basicStressSetup(r.sim, r.bas); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->message, c.message);
    EXPECT_EQ(stop->unit, r.sim.listUnit);
    // The period heading is written before the checks, so the listing shows which period was
    // refused.
    EXPECT_NE(r.listing().find("STRESS PERIOD NO.   1"), std::string::npos);
  }
}

TEST_F(BasicTimeStepTest, PeriodRecordThatDoesNotFitNamesTheRecord) {
  struct Case {
    std::string options, records;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"", cols10({"10.0", "2", "1.0"}) + "\n" + cols10({"1.0", "x", "1.0"}) + "\n",
       {"LINE 10 OF UNIT 1 (m.bas)", "STRESS PERIOD 2"}},
      {"", cols10({"10.0", "2", "1.0"}) + "\n", {"END OF FILE ON UNIT 1 (m.bas)", "STRESS PERIOD 2"}},
      {"FREE", "10.0 2 1.0\n1.0 2.5 1.0\n", {"UNIT 1 (m.bas)", "STRESS PERIOD 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    BasicRun r;
    std::string dims = c.options.empty() ? cols10({"1", "1", "1", "2"}) : "1 1 1 2";
    r.files(basicInput(dims, c.options, cols10({"0", "0"}), kConstantArrays, c.records));
    r.prepare();
    r.sim.periodIndex = 1;
    // Period 1 has to be set up first: that call moves the file on to the record of period 2.
    basicStressSetup(r.sim, r.bas);
    r.sim.periodIndex = 2;
    auto stop = stopOf([&] { basicStressSetup(r.sim, r.bas); });
    ASSERT_TRUE(stop.has_value());
    for (const std::string& part : c.message) {
      EXPECT_NE(stop->message.find(part), std::string::npos) << stop->message;
    }
  }
}

// Advance stores the heads in single precision, so the double 1/3 arrives as 1.0f / 3.0f. The
// middle head is left alone and still carries the starting 5.0.
TEST_F(BasicTimeStepTest, AdvanceCopiesHeadsAndFormulateClearsTheEquations) {
  BasicRun r;
  r.files(basicInput("1 1 3 1 0", "FREE", "0 0", kConstantArrays, "1 1 1\n"));
  r.prepare();
  auto headNew = r.sim.view(r.sim.arrays.headNew);
  headNew[0] = 1.0 / 3.0;
  headNew[2] = -2.5;
  r.sim.periodIndex = r.sim.stepIndex = 1;
  basicStressSetup(r.sim, r.bas);
  basicAdvance(r.sim, r.bas);
  auto headOld = r.sim.view(r.sim.arrays.headOld);
  EXPECT_EQ(headOld[0], 1.0f / 3.0f);
  EXPECT_EQ(headOld[1], 5.0f);
  EXPECT_EQ(headOld[2], -2.5f);
  auto hcof = r.sim.view(r.sim.arrays.hcof);
  auto rhs = r.sim.view(r.sim.arrays.RHS);
  std::fill(hcof.begin(), hcof.end(), 4.0f);
  // With IAPART 0 the budget scratch is the right-hand side: it is rebuilt every iteration.
  auto buff = r.sim.view(r.sim.arrays.BUFF);
  std::fill(buff.begin(), buff.end(), 9.0f);
  // Written through BUFF and read through RHS: both views cover the same cells.
  EXPECT_EQ(rhs[1], 9.0f);
  basicFormulate(r.sim, r.bas);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(hcof[c], 0.0f);
    EXPECT_EQ(rhs[c], 0.0f);
  }
}

}  // namespace
}  // namespace aq
