// Time-variant specified heads: the listing of the input, the constant-head marks, the
// rejected input, and the interpolated heads that reach their ending values at the end of
// every period.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "io/layout.h"
#include "io/listing_text.h"
#include "stress/chd.h"
#include "time_steps.h"

namespace aq {
namespace {

using testing::advanceClock;
using testing::expectPieces;
using testing::f10;
using testing::i10;
using testing::startPeriod;
using testing::stopMessage;
using testing::StressModel;
using testing::trimLines;

std::string entry(int layer, int row, int col, double start, double end) {
  return i10(layer) + i10(row) + i10(col) + f10(start) + f10(end) + "\n";
}

// Loads the package from `input` on a grid of one layer, two rows and three columns whose
// cells (row 1) are variable head, constant head (-2), inactive, and (row 2) variable head
// with code 3.
void load(StressModel& m, Chd& chd, const std::string& input) {
  m.input(kCHD, 12, input);
  chdAllocate(m.sim, chd);
  m.createPool();
  m.ibound(1, 1, 2) = -2;
  m.ibound(1, 1, 3) = 0;
  m.ibound(1, 2, 1) = 3;
}

TEST(ChdInput, ListingAndConstantHeadMarks) {
  StressModel m(1, 2, 3, "chd_listing");
  Chd chd;
  load(m, chd,
       i10(4) + "\n" + i10(4) + "\n" + entry(1, 1, 1, 10, 20) + entry(1, 1, 2, 5.5, 5.5) +
           entry(1, 1, 3, 1, 2) + entry(1, 2, 1, -3, 1.25e5) + i10(-1) + "\n" + i10(0) + "\n");
  EXPECT_EQ(trimLines(m.listing()),
            "0CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87 INPUT READ FROM UNIT 12\n"
            " A TOTAL OF    4 CONSTANT-HEAD CELLS MAY BE SPECIFIED EACH STRESS PERIOD.\n"
            "     20 ELEMENTS IN X ARRAY ARE USED FOR CONSTANT-HEAD CELLS\n" +
                trimLines(formatLayout("(1X,I6,' ELEMENTS OF X ARRAY USED OUT OF',I7)",
                                       static_cast<int>(m.sim.pool.next - 1), 15000000)));
  startPeriod(m.sim, 1, 10, 1, 1);
  std::size_t mark = m.listing().size();
  chdReadPrepare(m.sim, chd);
  EXPECT_EQ(trimLines(m.listing(mark)),
            "0\n\n     4 SPECIFIED-HEAD CELLS\n"
            "0               LAYER     ROW     COL   STRT HEAD   ENDING HEAD\n"
            "                " + std::string(48, '-') + "\n"
            "                   1        1       1    10.00         20.00\n"
            "                   1        1       2    5.500         5.500\n"
            "                   1        1       3    1.000         2.000\n"
            "                   1        2       1   -3.000        0.1250E+06\n");
  EXPECT_EQ(m.ibound(1, 1, 1), -1);
  EXPECT_EQ(m.ibound(1, 1, 2), -2);
  EXPECT_EQ(m.ibound(1, 1, 3), 0);  // an inactive cell stays inactive
  EXPECT_EQ(m.ibound(1, 2, 1), -3);
  EXPECT_EQ(m.ibound(1, 2, 2), 1);
  EXPECT_EQ(chd.count, 4);

  mark = m.listing().size();
  startPeriod(m.sim, 2, 10, 1, 1);
  chdReadPrepare(m.sim, chd);
  EXPECT_EQ(m.listing(mark), "0REUSING CONSTANT-HEAD CELLS FROM LAST STRESS PERIOD\n");
  EXPECT_EQ(chd.count, 4);

  // A count of 0 changes no cell; the marks already made stay.
  mark = m.listing().size();
  startPeriod(m.sim, 3, 10, 1, 1);
  chdReadPrepare(m.sim, chd);
  EXPECT_EQ(trimLines(m.listing(mark)), "0\n\n     0 SPECIFIED-HEAD CELLS\n");
  EXPECT_EQ(chd.count, 0);
  EXPECT_EQ(m.ibound(1, 1, 1), -1);
}

TEST(ChdInput, BadInputStopsWithOneMessage) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;  // pieces the message must hold
  };
  const Case cases[] = {
      {"MoreThanTheMaximum", i10(1) + "\n" + i10(2) + "\n",
       {" CHD INPUT, STRESS PERIOD   1:     2 CONSTANT-HEAD CELLS ARE MORE THAN THE MAXIMUM OF"
        "     1",
        " READ FROM UNIT 12", ", LINE     2"}},
      {"LayerOutsideTheGrid", i10(2) + "\n" + i10(2) + "\n" + entry(1, 1, 1, 1, 1) +
                                  entry(2, 1, 1, 1, 1),
       {" CHD ENTRY     2 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER     2, ROW     1,"
        " COLUMN     1",
        " THE GRID HAS     1 LAYERS,     2 ROWS AND     3 COLUMNS", ", LINE     4"}},
      {"ColumnZero", i10(1) + "\n" + i10(1) + "\n" + entry(1, 2, 0, 1, 1),
       {" CHD ENTRY     1 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER     1, ROW     2,"
        " COLUMN     0"}},
      {"HeadNotANumber", i10(1) + "\n" + i10(1) + "\n" + i10(1) + i10(1) + i10(1) + "     ten\n",
       {"ten", " CHD INPUT: ERROR IN ENTRY     1 OF     1 IN STRESS PERIOD   1"}},
      {"EndOfFileInsideTheList", i10(2) + "\n" + i10(2) + "\n" + entry(1, 1, 1, 1, 1),
       {"END OF FILE ON UNIT 12", "WHERE CHD ENTRY     2 OF STRESS PERIOD   1 WAS EXPECTED",
        " CHD INPUT: ERROR IN ENTRY     2 OF     2 IN STRESS PERIOD   1"}},
      {"EndOfFileAtTheCount", i10(2) + "\n",
       {"END OF FILE ON UNIT 12", " CHD INPUT: ERROR IN THE COUNT RECORD OF STRESS PERIOD   1"}},
      {"NegativeMaximum", i10(-3) + "\n",
       {"CHD INPUT ON UNIT 12", "THE MAXIMUM NUMBER OF CONSTANT-HEAD CELLS        -3 IS NEGATIVE"}},
      {"EmptyFile", "", {"END OF FILE ON UNIT 12", " CHD INPUT: ERROR IN THE FIRST RECORD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 2, 3, std::string("chd_error_") + c.name);
    Chd chd;
    std::string message = stopMessage([&] {
      load(m, chd, c.input);
      startPeriod(m.sim, 1, 1, 1, 1);
      chdReadPrepare(m.sim, chd);
    });
    expectPieces(message, c.expected);
  }
}

// The heads of cell (1,1,1) after every step of a run of periods, each reading a new list
// (start 10, end 20, then 20 to 5) or reusing the last one.
struct Period {
  float length;
  int steps;
  float multiplier;
  bool reuse;
};

TEST(ChdAdvance, HeadsReachTheirEndingValueAtTheEndOfEveryPeriod) {
  struct Case {
    const char* name;
    std::vector<Period> periods;
  };
  const Case cases[] = {
      {"OneStep", {{10, 1, 1, false}}},
      {"EqualSteps", {{10, 5, 1, false}}},
      {"GrowingSteps", {{10, 7, 1.5f, false}}},
      {"ShrinkingSteps", {{3.7f, 6, 0.8f, false}}},
      {"NewListThenLongerReusedPeriod", {{10, 4, 1, false}, {25, 3, 1.2f, true}}},
      {"NewListsInTwoPeriods", {{10, 4, 1.3f, false}, {100, 9, 1.1f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 2, 3, std::string("chd_advance_") + c.name);
    Chd chd;
    std::string input = i10(1) + "\n";
    float start = 10, end = 20;
    for (std::size_t p = 0; p < c.periods.size(); ++p) {
      input += c.periods[p].reuse ? i10(-1) + "\n"
                                  : i10(1) + "\n" + entry(1, 1, 1, p == 0 ? 10 : 20,
                                                          p == 0 ? 20 : 5);
    }
    load(m, chd, input);
    for (std::size_t p = 0; p < c.periods.size(); ++p) {
      const Period& period = c.periods[p];
      startPeriod(m.sim, static_cast<int>(p) + 1, period.length, period.steps,
                  period.multiplier);
      chdReadPrepare(m.sim, chd);
      if (!period.reuse && p > 0) start = 20, end = 5;
      for (int step = 1; step <= period.steps; ++step) {
        m.head(1, 2, 2) = 7.0;  // a cell not listed keeps its head
        advanceClock(m.sim, step);
        chdAdvance(m.sim, chd);
        const double expected = start + (end - start) * m.sim.periodTime / period.length;
        EXPECT_NEAR(m.head(1, 1, 1), expected, 1e-5 * std::fabs(end)) << "step " << step;
        EXPECT_EQ(m.headOld(1, 1, 1), static_cast<float>(m.head(1, 1, 1)));
        EXPECT_EQ(m.head(1, 2, 2), 7.0);
      }
      EXPECT_NEAR(m.head(1, 1, 1), end, 4e-7 * std::fabs(end)) << "period " << p + 1;
    }
  }
}

// A period of two steps growing by 1.01 and 110 long sums to 110.000099 in the order the
// specified heads use, 110.000092 in the reservoirs' order. Only a period whose list (new or
// reused) has cells sets the length; otherwise the reservoirs' value stands.
TEST(ChdReadPrepare, PeriodLengthSetOnlyByAPeriodWithCells) {
  struct Case {
    const char* name;
    std::string periods;  // the first period's list (two cells), then the second's
    float length;         // stepPeriodLength after the second period's input
  };
  const std::string twoCells = i10(2) + "\n" + entry(1, 1, 1, 1, 2) + entry(1, 2, 1, 3, 4);
  const Case cases[] = {
      {"NewList", twoCells + twoCells, 110.000099f},
      {"ReusedList", twoCells + i10(-1) + "\n", 110.000099f},
      {"NoCells", twoCells + i10(0) + "\n", 110.000092f},
      {"ReusedEmptyList", i10(0) + "\n" + i10(-1) + "\n", 110.000092f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 2, 3, std::string("chd_length_") + c.name);
    Chd chd;
    load(m, chd, i10(2) + "\n" + c.periods);
    startPeriod(m.sim, 1, 10, 1, 1);
    chdReadPrepare(m.sim, chd);
    startPeriod(m.sim, 2, 110, 2, 1.01f);
    m.sim.stepPeriodLength = 110.000092f;  // as the reservoirs set it just before
    chdReadPrepare(m.sim, chd);
    EXPECT_EQ(m.sim.stepPeriodLength, c.length);
  }
}

// Two entries for one cell: both are applied in list order, so the later one's head stands.
// An inactive cell takes the head too, and stays inactive. A cell dropped from the list in the
// next period stays constant head at its last head.
TEST(ChdAdvance, LaterEntryWinsAndDroppedCellsKeepTheirLastHead) {
  StressModel m(1, 2, 3, "chd_entries");
  Chd chd;
  load(m, chd,
       i10(3) + "\n" + i10(3) + "\n" + entry(1, 2, 2, 0, 100) + entry(1, 2, 2, 4, 8) +
           entry(1, 1, 3, 1, 3) + i10(1) + "\n" + entry(1, 2, 1, 6, 6));
  startPeriod(m.sim, 1, 2, 2, 1);
  chdReadPrepare(m.sim, chd);
  advanceClock(m.sim, 1);
  chdAdvance(m.sim, chd);
  EXPECT_EQ(m.head(1, 2, 2), 6.0);
  EXPECT_EQ(m.head(1, 1, 3), 2.0);
  EXPECT_EQ(m.ibound(1, 1, 3), 0);
  advanceClock(m.sim, 2);
  chdAdvance(m.sim, chd);
  EXPECT_EQ(m.head(1, 2, 2), 8.0);

  startPeriod(m.sim, 2, 2, 2, 1);
  chdReadPrepare(m.sim, chd);
  advanceClock(m.sim, 1);
  chdAdvance(m.sim, chd);
  EXPECT_EQ(m.head(1, 2, 2), 8.0);
  EXPECT_EQ(m.ibound(1, 2, 2), -1);
  EXPECT_EQ(m.head(1, 2, 1), 6.0);
  EXPECT_EQ(m.ibound(1, 2, 1), -3);
}

}  // namespace
}  // namespace aq
