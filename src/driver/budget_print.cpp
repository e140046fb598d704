/*
 * Prints the volumetric budget and the time summary of a step. The budget is summed over its
 * entries first, then listed as inflows, outflows and the differences of the two sums. Amounts are
 * turned into 17-character text before they reach a layout, which is how fixed point and exponent
 * form can mix in one column. The sums and unit conversions use single precision, and the budget
 * table itself is only read.
 */
#include "driver/budget_print.h"

#include <cmath>

#include "io/layout.h"

namespace aq {

namespace {

// The single-precision bounds keep a fixed-point amount within 17 characters.
constexpr float kSmallest = 0.1f;
constexpr float kLargestAmount = 9.99999E11f;
// Four decimals and the point take 5 of the 17 characters. An amount may use the other 12 for
// digits, while a difference gets 11 digits and one character for a minus sign.
constexpr float kLargestDifference = 9.99999E10f;

// A line end left in the text would split the listing line into which the text is inserted.
std::string oneField(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// `magnitude` picks the form and `v` is what gets printed. budgetAmountText passes the value
// itself, so a negative amount falls below kSmallest and takes exponent form; budgetDifferenceText
// passes |d|, so -5 stays in fixed point.
std::string amountText(float v, float magnitude, float upper) {
  if (magnitude == 0.0f || (magnitude >= kSmallest && magnitude < upper)) {
    return oneField(formatLayout("(F17.4)", v));
  }
  return oneField(formatLayout("(1P,E17.4)", v));
}

// Labels are printed as 16 characters, blank-filled on the right.
std::string label16(const std::string& name) {
  std::string s = name;
  s.resize(16, ' ');
  return s;
}

struct Totals {
  float cumulativeIn = 0, cumulativeOut = 0, rateIn = 0, rateOut = 0;
};

}  // namespace

std::string budgetAmountText(float v) { return amountText(v, v, kLargestAmount); }

std::string budgetDifferenceText(float d) {
  return amountText(d, std::fabs(d), kLargestDifference);
}

float percentDiscrepancy(float totalIn, float totalOut) {
  float difference = totalIn - totalOut;
  float average = (totalIn + totalOut) / 2.0f;
  // Avoids a division by zero. Otherwise 110 in and 90 out give 100 * 20 / 100 = 20 percent,
  // positive when more flows in than out.
  if (average == 0.0f) return 0.0f;
  return 100.0f * difference / average;
}

void printBudgetTable(UnitFile& list, const BudgetTable& table, int stepIndex,
                      int periodIndex) {
  // Entries are numbered from 1 and nextEntry is the next free one: a value of 4 means entries 1
  // to 3, and 1 means none.
  const int n = table.nextEntry - 1;
  if (n <= 0) return;
  Totals t;
  for (int m = 1; m <= n; ++m) {
    const BudgetEntry& e = table.entries[m];
    t.cumulativeIn += e.cumulativeIn;
    t.cumulativeOut += e.cumulativeOut;
    t.rateIn += e.rateIn;
    t.rateOut += e.rateOut;
  }

  writeLayout(list,
              "('1'/2X,'VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF',' TIME STEP',I3,"
              "' IN STRESS PERIOD',I3/2X,77('-'))",
              stepIndex, periodIndex);
  writeLayout(list,
              "(1X/5X,'CUMULATIVE VOLUMES',6X,'L**3',7X,'RATES FOR THIS TIME STEP',6X,"
              "'L**3/T'/5X,18('-'),17X,24('-')//,11X,'IN:',38X,'IN:'/11X,'---',38X,'---')");
  // One line per entry: the label and its volume, the label again and its rate.
  auto entryLines = [&](float BudgetEntry::*volume, float BudgetEntry::*rate) {
    for (int m = 1; m <= n; ++m) {
      const std::string name = label16(table.names[m]);
      writeLayout(list, "(1X,3X,A16,' =',A17,6X,A16,' =',A17)", name,
                  budgetAmountText(table.entries[m].*volume), name,
                  budgetAmountText(table.entries[m].*rate));
    }
  };
  // The member pointers select the two fields to print, so inflows here and outflows below share
  // one layout.
  entryLines(&BudgetEntry::cumulativeIn, &BudgetEntry::rateIn);
  writeLayout(list, "(1X/12X,'TOTAL IN =',A,14X,'TOTAL IN =',A)",
              budgetAmountText(t.cumulativeIn), budgetAmountText(t.rateIn));

  writeLayout(list, "(1X/10X,'OUT:',37X,'OUT:'/10X,4('-'),37X,4('-'))");
  entryLines(&BudgetEntry::cumulativeOut, &BudgetEntry::rateOut);
  writeLayout(list, "(1X/11X,'TOTAL OUT =',A,13X,'TOTAL OUT =',A)",
              budgetAmountText(t.cumulativeOut), budgetAmountText(t.rateOut));

  writeLayout(list, "(1X/12X,'IN - OUT =',A,14X,'IN - OUT =',A)",
              budgetDifferenceText(t.cumulativeIn - t.cumulativeOut),
              budgetDifferenceText(t.rateIn - t.rateOut));
  writeLayout(list,
              "(1X/1X,'PERCENT DISCREPANCY =',F15.2,5X,'PERCENT DISCREPANCY =',F15.2///)",
              percentDiscrepancy(t.cumulativeIn, t.cumulativeOut),
              percentDiscrepancy(t.rateIn, t.rateOut));
}

void printTimeSummary(UnitFile& list, int stepIndex, int periodIndex, float delt,
                      float periodTime, float totalTime, int timeUnit) {
  writeLayout(list, "(1X///10X,'TIME SUMMARY AT END OF TIME STEP',I3,' IN STRESS PERIOD',I3)",
              stepIndex, periodIndex);
  // Index 0 only fills a place so that codes 1 to 5 index directly; the test below returns before
  // it could be used. The year is 365.25 days of 86400 seconds, or 31557600.
  static constexpr float kSecondsPerUnit[] = {0.0f, 1.0f, 60.0f, 3600.0f, 86400.0f,
                                              31557600.0f};
  if (timeUnit < 1 || timeUnit > 5) {
    writeLayout(list,
                "(21X,'     TIME STEP LENGTH =',G15.6/21X,'   STRESS PERIOD TIME =',G15.6/21X,"
                "'TOTAL SIMULATION TIME =',G15.6)",
                delt, periodTime, totalTime);
    return;
  }
  const float perUnit = kSecondsPerUnit[timeUnit];
  constexpr float kMinutesPerSecond = 1.0f / 60.0f;
  constexpr float kHoursPerMinute = 1.0f / 60.0f;
  constexpr float kDaysPerHour = 1.0f / 24.0f;
  constexpr float kYearsPerDay = 1.0f / 365.25f;
  auto line = [&](std::string_view layout, float value) {
    // Each unit is derived from the rounded result of the one before, so the order of the steps
    // affects the last digits. A value of 2 in hours becomes 7200 seconds, 120 minutes, 2 hours
    // and about 0.0833 days.
    float seconds = value * perUnit;
    float minutes = seconds * kMinutesPerSecond;
    float hours = minutes * kHoursPerMinute;
    float days = hours * kDaysPerHour;
    float years = days * kYearsPerDay;
    writeLayout(list, layout, seconds, minutes, hours, days, years);
  };
  writeLayout(list, "(19X,' SECONDS     MINUTES      HOURS',7X,'DAYS        YEARS'/20X,59('-'))");
  line("(1X,'  TIME STEP LENGTH',1P,5G12.5)", delt);
  line("(1X,'STRESS PERIOD TIME',1P,5G12.5)", periodTime);
  line("(1X,'        TOTAL TIME',1P,5G12.5)", totalTime);
}

}  // namespace aq
