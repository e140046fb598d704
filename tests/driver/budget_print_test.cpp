/*
 * Checks the budget table and the time summary as text, column by column, since their layout is
 * what a reader of the listing relies on. The number formats and the percent discrepancy are
 * tested alone first, then as parts of a whole table. Entries added to a BudgetTable carry a rate
 * in, a rate out and the step length, from which the cumulative volumes grow. The printing
 * functions write to a UnitFile, and the helper below reads the finished file back for comparison.
 */
#include "driver/budget_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/scratch_files.h"
#include "core/budget.h"
#include "io/units.h"

namespace aq {
namespace {

// The text a print writes to a listing of its own.
template <class Print>
std::string printed(const std::string& leaf, Print print) {
  std::string name = ::testing::TempDir() + "budget_print_" + leaf;
  {
    // The unit table lives in an inner block so that it is gone, and its file written out, before
    // the text is read back.
    UnitTable units;
    UnitFile& list = units.open(6, name);
    print(list);
  }
  return testing::fileText(name);
}

TEST(BudgetNumberText, FixedOrExponentFormAtTheSinglePrecisionBounds) {
  struct Case {
    const char* what;
    float value;
    bool difference;
    const char* text;
  };
  const Case cases[] = {
      {"zero", 0.0f, false, "           0.0000"},
      {"ordinary volume", 123.456f, false, "         123.4560"},
      {"0.1 itself is fixed", 0.1f, false, "           0.1000"},
      {"just below 0.1 is exponent", std::nextafter(0.1f, 0.0f), false, "       1.0000E-01"},
      {"0.05", 0.05f, false, "       5.0000E-02"},
      {"2.5E12", 2.5E12f, false, "       2.5000E+12"},
      {"9.99998E11 is fixed", 9.99998E11f, false, "999998029824.0000"},
      {"9.99999E11 rounds to the bound", 9.99999E11f, false, "       1.0000E+12"},
      {"2E11 volume is fixed", 2.0E11f, false, "199999995904.0000"},
      {"difference zero", 0.0f, true, "           0.0000"},
      {"negative difference", -5.0f, true, "          -5.0000"},
      {"difference -2E11 is exponent", -2.0E11f, true, "      -2.0000E+11"},
      {"difference 9.9999E10 is fixed", 9.9999E10f, true, " 99998998528.0000"},
      {"difference -9.9999E10 fills 17", -9.9999E10f, true, "-99998998528.0000"},
      {"difference 9.99999E10 at the bound", 9.99999E10f, true, "       1.0000E+11"},
      {"small negative difference", -0.05f, true, "      -5.0000E-02"},
  };
  for (const Case& c : cases) {
    std::string text = c.difference ? budgetDifferenceText(c.value) : budgetAmountText(c.value);
    EXPECT_EQ(text, c.text) << c.what;
  }
}

// The difference is divided by the mean of the two: 100 x (100 - 99) / 99.5 is about 1.005. When
// one side is 0 the result is 200 or -200, and with both at 0 it is 0 instead of 0 / 0.
TEST(BudgetPercentDiscrepancy, AverageOfInAndOut) {
  struct Case {
    float in, out, percent;
  };
  const Case cases[] = {
      {100.0f, 99.0f, 100.0f * 1.0f / 99.5f},
      {99.0f, 100.0f, -100.0f * 1.0f / 99.5f},
      {0.0f, 0.0f, 0.0f},
      {5.0f, 0.0f, 200.0f},
      {0.0f, 5.0f, -200.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(percentDiscrepancy(c.in, c.out), c.percent) << c.in << " " << c.out;
  }
}

// A volume is rate times step length: 10 x 10 = 100 in and 9.9 x 10 = 99 out. The discrepancy is
// 1.005 percent for volumes and rates alike, shown as 1.01. Labels are passed right-justified in
// 16 characters, which keeps the equals signs in line.
TEST(BudgetTablePrint, WholeTableWithTotalsAndDiscrepancy) {
  BudgetTable table;
  addBudgetEntry(table, 10.0, 0.0, 10.0f, "         STORAGE");
  addBudgetEntry(table, 0.0, 9.9, 10.0f, "           WELLS");
  std::string text = printed("table", [&](UnitFile& list) { printBudgetTable(list, table, 3, 2); });
  const std::string expected =
      "1\n"
      "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP  3 IN STRESS PERIOD  2\n"
      "  -----------------------------------------------------------------------------\n"
      " \n"
      "     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T\n"
      "     ------------------                 ------------------------\n"
      "\n"
      "           IN:                                      IN:\n"
      "           ---                                      ---\n"
      "             STORAGE =         100.0000               STORAGE =          10.0000\n"
      "               WELLS =           0.0000                 WELLS =           0.0000\n"
      " \n"
      "            TOTAL IN =         100.0000              TOTAL IN =          10.0000\n"
      " \n"
      "          OUT:                                     OUT:\n"
      "          ----                                     ----\n"
      "             STORAGE =           0.0000               STORAGE =           0.0000\n"
      "               WELLS =          99.0000                 WELLS =           9.9000\n"
      " \n"
      "           TOTAL OUT =          99.0000             TOTAL OUT =           9.9000\n"
      " \n"
      "            IN - OUT =           1.0000              IN - OUT =           0.1000\n"
      " \n"
      " PERCENT DISCREPANCY =           1.01     PERCENT DISCREPANCY =           1.01\n"
      "\n"
      "\n"
      "\n";
  EXPECT_EQ(text, expected);
}

// Without entries not even the page mark is written, so a caller that needs one has to add it.
TEST(BudgetTablePrint, NothingWithoutEntries) {
  BudgetTable table;
  EXPECT_EQ(printed("empty", [&](UnitFile& list) { printBudgetTable(list, table, 1, 1); }), "");
}

TEST(BudgetTablePrint, CumulativeVolumesGrowOverUnprintedSteps) {
  BudgetTable table;
  for (int step = 0; step < 3; ++step) {
    // Going back to the first entry makes the next step add to the same RECHARGE line instead of
    // starting another. Volumes grow to 3 x 2.0 x 4 = 24 and 3 x 0.5 x 4 = 6, while the rates stay
    // those of the last step.
    table.nextEntry = 1;
    addBudgetEntry(table, 2.0, 0.5, 4.0f, "        RECHARGE");
  }
  std::string text = printed("cumulative", [&](UnitFile& list) {
    printBudgetTable(list, table, 3, 1);
  });
  EXPECT_NE(text.find("            RECHARGE =          24.0000              RECHARGE =  "
                      "         2.0000\n"),
            std::string::npos);
  EXPECT_NE(text.find("            RECHARGE =           6.0000              RECHARGE =  "
                      "         0.5000\n"),
            std::string::npos);
}

TEST(TimeSummary, EveryTimeUnit) {
  struct Case {
    int timeUnit;
    float delt, periodTime, totalTime;
    const char* expected;
  };
  const Case cases[] = {
      {4, 1.0f, 2.0f, 5.0f,
       " \n\n\n          TIME SUMMARY AT END OF TIME STEP  2 IN STRESS PERIOD  1\n"
       "                    SECONDS     MINUTES      HOURS       DAYS        YEARS\n"
       "                    -----------------------------------------------------------\n"
       "   TIME STEP LENGTH  86400.      1440.0      24.000      1.0000     2.73785E-03\n"
       " STRESS PERIOD TIME 1.72800E+05  2880.0      48.000      2.0000     5.47570E-03\n"
       "         TOTAL TIME 4.32000E+05  7200.0      120.00      5.0000     1.36893E-02\n"},
      {0, 2.5f, 5.0f, 10.0f,
       " \n\n\n          TIME SUMMARY AT END OF TIME STEP  2 IN STRESS PERIOD  1\n"
       "                          TIME STEP LENGTH =    2.50000    \n"
       "                        STRESS PERIOD TIME =    5.00000    \n"
       "                     TOTAL SIMULATION TIME =    10.0000    \n"},
      {1, 90.0f, 90.0f, 90.0f, nullptr},
      {2, 1.0f, 1.0f, 1.0f, nullptr},
      {3, 1.0f, 1.0f, 1.0f, nullptr},
      {5, 1.0f, 1.0f, 1.0f, nullptr},
  };
  for (const Case& c : cases) {
    std::string text = printed("time" + std::to_string(c.timeUnit), [&](UnitFile& list) {
      printTimeSummary(list, 2, 1, c.delt, c.periodTime, c.totalTime, c.timeUnit);
    });
    if (c.expected) {
      EXPECT_EQ(text, c.expected) << "time unit " << c.timeUnit;
    }
  }
  // One unit of each kind, in seconds.
  const char* const stepLines[] = {
      nullptr,
      "   TIME STEP LENGTH  90.000      1.5000     2.50000E-02 1.04167E-03 2.85193E-06\n",
      "   TIME STEP LENGTH  60.000      1.0000     1.66667E-02 6.94445E-04 1.90129E-06\n",
      "   TIME STEP LENGTH  3600.0      60.000      1.0000     4.16667E-02 1.14077E-04\n",
      nullptr,
      "   TIME STEP LENGTH 3.15576E+07 5.25960E+05  8766.0      365.25      1.0000    \n",
  };
  // The lines are indexed by time unit; 0 and 4 are null there because the cases above compare
  // their full text. Seconds use 90 so that the minutes come out as 1.5.
  for (int unit : {1, 2, 3, 5}) {
    float value = unit == 1 ? 90.0f : 1.0f;
    std::string text = printed("unit" + std::to_string(unit), [&](UnitFile& list) {
      printTimeSummary(list, 1, 1, value, value, value, unit);
    });
    EXPECT_NE(text.find(stepLines[unit]), std::string::npos) << "time unit " << unit << "\n"
                                                            << text;
  }
}

}  // namespace
}  // namespace aq
