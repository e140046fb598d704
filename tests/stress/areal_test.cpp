// Recharge and evapotranspiration: option codes, period flags with reuse, the area
// multiplication at reading, the cell each column feeds, the ET zones, and their budgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/framing.h"
#include "io/layout.h"
#include "stress/evapotranspiration.h"
#include "stress/recharge.h"
#include "stress_fixture.h"

namespace aq {
namespace {

using testing::StressModel;
using testing::stopMessage;

// DELR takes one width per column and DELC one per row. The copy checks no lengths, so the lists
// must not be longer than the arrays, and the tests call this only after createPool.
void setWidths(StressModel& m, const std::vector<float>& delr, const std::vector<float>& delc) {
  std::span<float> r = m.sim.view(m.sim.arrays.DELR);
  std::span<float> c = m.sim.view(m.sim.arrays.DELC);
  std::copy(delr.begin(), delr.end(), r.begin());
  std::copy(delc.begin(), delc.end(), c.begin());
}

// Copies a pool array into a vector, which the test macros can compare and print as a whole.
template <class T>
std::vector<T> values(const Sim& sim, const PoolArray<T>& a) {
  std::span<const T> v = sim.view(a);
  return std::vector<T>(v.begin(), v.end());
}

// Cuts one layer out of a grid array stored layer after layer. Layers count from 1: with 4 columns
// and 1 row, layer 2 is elements 4 to 7.
std::vector<float> layerOf(StressModel& m, std::span<const float> grid, int layer) {
  const std::size_t nrc = static_cast<std::size_t>(m.sim.numCols) * m.sim.numRows;
  return std::vector<float>(grid.begin() + (layer - 1) * nrc, grid.begin() + layer * nrc);
}

// Two layers, one row, four columns of widths 1, 2, 3, 4 and row width 10. The columns feed:
// 1 variable head over variable head, 2 inactive over variable head, 3 constant head over
// variable head, 4 inactive over inactive.
void setColumns(StressModel& m) {
  // The cell areas become 10, 20, 30 and 40, so a recharge rate of 0.5 gives 5, 10, 15 and 20.
  setWidths(m, {1, 2, 3, 4}, {10});
  const int top[] = {1, 0, -1, 0};
  const int below[] = {1, 1, 1, 0};
  for (int j = 1; j <= 4; ++j) {
    m.ibound(1, 1, j) = top[j - 1];
    m.ibound(2, 1, j) = below[j - 1];
  }
}

// One option with its expected effect on the equations, the budget and the layer indicators.
struct RechargeCase {
  const char* name;
  const char* input;  // first record and the first period
  // Inflow lowers the right-hand side, so a recharge of 5 is expected as -5.
  std::vector<float> rhsLayer1, rhsLayer2;
  double rateIn, rateOut;
  // Left empty for option 1, where the indicators are not checked.
  std::vector<std::int32_t> irchAfterBudget;  // options 2 and 3
};

TEST(Recharge, EachOptionFeedsItsCell) {
  // Option 1 feeds only column 1, the one with a variable head on top. Option 2 feeds layer 2 in
  // columns 1 to 3: 5 + 10 + 15 = 30. Option 3 gives 5 to column 1 and passes the inactive top of
  // column 2 to give 10 to layer 2. In column 3 it stops at the constant head, which takes
  // nothing, so the total is 15.
  const RechargeCase cases[] = {
      {"TopLayer", "         1         0\n         0\nCONSTANT 0.5\n", {-5, 0, 0, 0}, {0, 0, 0, 0},
       5, 0, {}},
      {"SpecifiedLayer",
       "         2         0\n         0         0\nCONSTANT 0.5\nINTERNAL 1 (FREE) -1\n2 2 2 1\n",
       {0, 0, 0, 0}, {-5, -10, -15, 0}, 30, 0, {2, 2, 2, 1}},
      {"HighestActive", "         3         0\n         0\nCONSTANT 0.5\n", {-5, 0, 0, 0},
       {0, -10, 0, 0}, 15, 0, {1, 2, 1, 1}},
      {"NegativeIsOutflow", "         3         0\n         0\nCONSTANT -0.5\n", {5, 0, 0, 0},
       {0, 10, 0, 0}, 0, 15, {1, 2, 1, 1}},
  };
  for (const RechargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(2, 1, 4, std::string("recharge_") + c.name);
    m.input(kRCH, 12, c.input);
    Recharge rch;
    rechargeAllocate(m.sim, rch);
    m.createPool();
    // The widths have to be in place before rechargeReadPrepare, which multiplies the rates by the
    // cell areas as it reads them.
    setColumns(m);
    rechargeReadPrepare(m.sim, rch);
    rechargeFormulate(m.sim, rch);
    std::span<const float> rhs = m.sim.view(m.sim.arrays.RHS);
    EXPECT_EQ(layerOf(m, rhs, 1), c.rhsLayer1);
    EXPECT_EQ(layerOf(m, rhs, 2), c.rhsLayer2);

    // A step length of 2 makes the cumulative volumes twice the rates, so a mix-up of the two
    // shows.
    m.sim.DELT = 2.0f;
    rechargeBudget(m.sim, rch);
    std::span<const float> buff = m.sim.view(m.sim.arrays.BUFF);
    std::vector<float> in1 = layerOf(m, buff, 1), in2 = layerOf(m, buff, 2);
    // The budget buffer counts inflow as positive, opposite to the right-hand side. Negating a
    // zero gives -0, which still compares equal to 0.
    for (float& v : in1) v = -v;
    for (float& v : in2) v = -v;
    EXPECT_EQ(in1, c.rhsLayer1);
    EXPECT_EQ(in2, c.rhsLayer2);
    const BudgetEntry& e = m.sim.budget.entries[1];
    EXPECT_EQ(e.rateIn, c.rateIn);
    EXPECT_EQ(e.rateOut, c.rateOut);
    EXPECT_EQ(e.cumulativeIn, 2 * c.rateIn);
    EXPECT_EQ(e.cumulativeOut, 2 * c.rateOut);
    EXPECT_EQ(m.sim.budget.names[1], "        RECHARGE");
    // Under option 3 the budget leaves in IRCH the layer it chose for the column, and 1 where no
    // cell is active, as in column 4.
    if (!c.irchAfterBudget.empty()) {
      EXPECT_EQ(values(m.sim, rch.IRCH), c.irchAfterBudget);
    }
  }
}

TEST(Recharge, AllocationTexts) {
  struct Case {
    const char* record;
    const char* optionLine;
    // Option 1 needs one value for each of the 4 columns; options 2 and 3 add a layer indicator
    // for each, making 8. The number of layers does not count.
    int cells;
  };
  const Case cases[] = {
      {"         1        40", " OPTION 1 -- RECHARGE TO TOP LAYER\n"
                               " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 40\n", 4},
      {"         2         0", " OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN\n", 8},
      {"         3        -5", " OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    StressModel m(2, 1, 4, "recharge_texts");
    m.input(kRCH, 12, std::string(c.record) + "\n");
    Recharge rch;
    // The pool may already hold other arrays, so the package's share is measured as a difference.
    const std::int64_t before = m.sim.pool.next;
    rechargeAllocate(m.sim, rch);
    EXPECT_EQ(m.sim.pool.next - before, c.cells);
    EXPECT_EQ(m.listing(),
              " \n RCH5 -- RECHARGE PACKAGE, VERSION 5, 6/1/95 INPUT READ FROM UNIT 12\n" +
                  std::string(c.optionLine) +
                  formatLayout("(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY RCH')", c.cells) +
                  formatLayout("(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)",
                               static_cast<int>(m.sim.pool.next - 1), 15000000));
  }
}

TEST(Recharge, ReuseKeepsTheAreaMultipliedRates) {
  StressModel m(1, 2, 2, "recharge_reuse");
  m.sim.freeFormat = 1;
  // The last line holds the flags of the second period: negative values ask for the rates and the
  // layer indicators to be kept.
  m.input(kRCH, 12, "2 0\n0 0\nCONSTANT 0.5\nCONSTANT 1\n-1 -1\n");
  Recharge rch;
  rechargeAllocate(m.sim, rch);
  m.createPool();
  setWidths(m, {1, 3}, {10, 20});
  rechargeReadPrepare(m.sim, rch);
  // The areas are 1 * 10, 3 * 10, 1 * 20 and 3 * 20, each multiplied by 0.5. A second
  // multiplication on reuse would turn the first value from 5 into 50.
  EXPECT_EQ(values(m.sim, rch.RECH), (std::vector<float>{5, 15, 10, 30}));
  m.sim.periodIndex = 2;
  // Marks the end of the listing so far, so that only the text of the second period is compared.
  std::size_t mark = m.listing().size();
  rechargeReadPrepare(m.sim, rch);
  EXPECT_EQ(m.listing(mark),
            " \n REUSING RECH FROM LAST STRESS PERIOD\n"
            " \n REUSING IRCH FROM LAST STRESS PERIOD\n");
  EXPECT_EQ(values(m.sim, rch.RECH), (std::vector<float>{5, 15, 10, 30}));
}

// One faulty input: slot selects the package that reads it, and expected is a part of the stop
// message, not the whole of it.
struct InputErrorCase {
  const char* name;
  int slot;
  const char* input;
  int layers;
  std::string expected;
};

TEST(ArealInput, InvalidInputStops) {
  // The faults are met in order of reading: the first record at allocation, then the period flags,
  // the arrays and the layer indices. In the recharge index case the rows are 1 3 and 2 2, so row
  // 1, column 2 names layer 3 of a grid with only 2.
  const InputErrorCase cases[] = {
      {"RechargeOption", kRCH, "         4         0\n", 1,
       "ILLEGAL OPTION CODE. SIMULATION ABORTING"},
      {"EtOption", kEVT, "         0         0\n", 1,
       "ILLEGAL ET OPTION CODE. SIMULATION ABORTING"},
      {"RechargeLayerIndexTooDeep", kRCH,
       "         2         0\n         0         0\nCONSTANT 1\nINTERNAL 1 (FREE) -1\n1 3\n2 2\n", 2,
       " RCH INPUT, STRESS PERIOD   1:    RECHARGE LAYER INDEX OF ROW     1, COLUMN     2 IS"
       "         3, NOT A LAYER FROM 1 TO   2"},
      {"EtLayerIndexZero", kEVT,
       "2 0\n0 0 0 0\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\nINTERNAL 1 (FREE) -1\n1 1\n1 0\n", 2,
       " EVT INPUT, STRESS PERIOD   1:          ET LAYER INDEX OF ROW     2, COLUMN     2 IS"
       "         0, NOT A LAYER FROM 1 TO   2"},
      {"RechargeReusedBeforeRead", kRCH, "1 0\n-1\n", 1,
       " RCH INPUT, STRESS PERIOD   1: RECH IS TO BE REUSED BUT HAS NEVER BEEN READ"},
      {"SurfaceReusedBeforeRead", kEVT, "1 0\n-1 0 0\n", 1,
       " EVT INPUT, STRESS PERIOD   1: SURF IS TO BE REUSED BUT HAS NEVER BEEN READ"},
      {"EtFlagsEndOfFile", kEVT, "1 0\n0 0\n", 1,
       " EVT INPUT: ERROR IN THE FLAGS OF STRESS PERIOD   1"},
      {"RechargeValueNotANumber", kRCH, "1 0\n0\nINTERNAL 1 (FREE) -1\n1 2\n3 x\n", 1,
       " RCH INPUT: ERROR IN THE ARRAY \"                RECHARGE\" OF STRESS PERIOD   1"},
      {"EtDepthEndsEarly", kEVT, "1 0\n0 0 0\nCONSTANT 1\nCONSTANT 1\nINTERNAL 1 (FREE) -1\n1 2\n", 1,
       " EVT INPUT: ERROR IN THE ARRAY \"        EXTINCTION DEPTH\" OF STRESS PERIOD   1"},
      {"RechargeFirstRecordNotANumber", kRCH, "         x         0\n", 1,
       " RCH INPUT: ERROR IN THE FIRST RECORD"},
  };
  for (const InputErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(c.layers, 2, 2, std::string("areal_error_") + c.name);
    // Free-form records start with a number and a blank; fixed-form ones with ten columns.
    m.sim.freeFormat = std::string(c.input).find("         ") != 0;
    m.input(c.slot, 12, c.input);
    Recharge rch;
    Evapotranspiration evt;
    // Allocation and reading both run inside the guarded call, because some cases already stop at
    // the first record and others only when the period is read.
    std::string message = stopMessage([&] {
      if (c.slot == kRCH) {
        rechargeAllocate(m.sim, rch);
        m.createPool();
        rechargeReadPrepare(m.sim, rch);
      } else {
        evtAllocate(m.sim, evt);
        m.createPool();
        evtReadPrepare(m.sim, evt);
      }
    });
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

// One row of columns 2 wide and 4 long: an EVTR of 0.25 is a volumetric maximum rate of 2.
// Surface 10, extinction depth 4.
struct EtCase {
  const char* name;
  double head;
  float depth;
  // The cell's equation takes the flow as hcof * head - rhs, so the full rate of 2 appears as rhs
  // 2 with hcof 0.
  float rhs, hcof;  // terms of the cell
  float flow;       // budget flow (never positive)
};

TEST(Evapotranspiration, ZonesOfTheRateFunction) {
  // Between the limits the rate is 2 * (head - 6) / 4. Head 8 gives 1, split into hcof -0.5 and
  // rhs -3: -0.5 * 8 + 3 = -1. Both limits belong to the outer zones: at 10 the rate is constant
  // and at 6 it is zero, with hcof 0 in either case. A depth of 0 turns the function into a step
  // at the surface, with no division by the depth.
  const EtCase cases[] = {
      {"AboveSurface", 12, 4, 2, 0, -2},
      {"AtSurface", 10, 4, 2, 0, -2},
      {"WithinDepth", 8, 4, -3, -0.5f, -1},
      {"AtExtinctionDepth", 6, 4, 0, 0, 0},
      {"BelowExtinctionDepth", 3, 4, 0, 0, 0},
      {"ZeroDepthAtSurface", 10, 0, 2, 0, -2},
      {"ZeroDepthJustBelow", 9.99, 0, 0, 0, 0},
  };
  for (const EtCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(1, 1, 1, std::string("et_") + c.name);
    m.input(kEVT, 13,
            "         1         0\n         0         0         0\nCONSTANT 10\nCONSTANT 0.25\n"
            "CONSTANT " + std::to_string(c.depth) + "\n");
    Evapotranspiration evt;
    evtAllocate(m.sim, evt);
    m.createPool();
    setWidths(m, {2}, {4});
    evtReadPrepare(m.sim, evt);
    // The head is set before both calls below, because the formulation and the budget each work
    // out the zone from it.
    m.head(1, 1, 1) = c.head;
    evtFormulate(m.sim, evt);
    EXPECT_FLOAT_EQ(m.rhs(1, 1, 1), c.rhs);
    EXPECT_FLOAT_EQ(m.hcof(1, 1, 1), c.hcof);
    // With a step length of 3 the cumulative outflow is three times the rate.
    m.sim.DELT = 3.0f;
    evtBudget(m.sim, evt);
    EXPECT_FLOAT_EQ(m.buff(1, 1, 1), c.flow);
    const BudgetEntry& e = m.sim.budget.entries[1];
    // Evapotranspiration only removes water, so the inflow side stays exactly zero.
    EXPECT_EQ(e.rateIn, 0.0f);
    EXPECT_EQ(e.cumulativeIn, 0.0f);
    EXPECT_FLOAT_EQ(e.rateOut, -c.flow);
    EXPECT_FLOAT_EQ(e.cumulativeOut, -3 * c.flow);
    EXPECT_EQ(m.sim.budget.names[1], "              ET");
  }
}

// Option 2 draws from the layer IEVT names, and only from an active cell.
TEST(Evapotranspiration, SpecifiedLayerAndInactiveCells) {
  StressModel m(2, 1, 3, "et_layers");
  m.sim.freeFormat = 1;
  m.input(kEVT, 13,
          "2 0\n0 0 0 0\nCONSTANT 10\nCONSTANT 1\nCONSTANT 5\nINTERNAL 1 (FREE) -1\n2 1 2\n");
  Evapotranspiration evt;
  evtAllocate(m.sim, evt);
  m.createPool();
  evtReadPrepare(m.sim, evt);
  // All heads lie above the surface of 10, so an active cell loses the full rate and the depth
  // plays no part.
  for (int j = 1; j <= 3; ++j) {
    m.head(1, 1, j) = 20;
    m.head(2, 1, j) = 20;
  }
  // Column 3 is directed to layer 2, where this constant head must receive no term.
  m.ibound(2, 1, 3) = -1;
  evtFormulate(m.sim, evt);
  std::span<const float> rhs = m.sim.view(m.sim.arrays.RHS);
  // The indicators 2 1 2 put column 2 in layer 1 and column 1 in layer 2; the other cells stay at
  // zero.
  EXPECT_EQ(layerOf(m, rhs, 1), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(layerOf(m, rhs, 2), (std::vector<float>{1, 0, 0}));
}

TEST(Evapotranspiration, NewSurfaceKeepsTheAreaMultipliedRate) {
  StressModel m(1, 1, 1, "et_reuse");
  // The second set of flags reads a new surface but keeps the rate and the depth.
  m.input(kEVT, 13,
          "         1         0\n         0         0         0\nCONSTANT 10\nCONSTANT 0.25\n"
          "CONSTANT 4\n         0        -1        -1\nCONSTANT 20\n");
  Evapotranspiration evt;
  evtAllocate(m.sim, evt);
  m.createPool();
  setWidths(m, {2}, {4});
  evtReadPrepare(m.sim, evt);
  m.sim.periodIndex = 2;
  std::size_t mark = m.listing().size();
  evtReadPrepare(m.sim, evt);
  std::string text = m.listing(mark);
  EXPECT_NE(text.find(" \n REUSING EVTR FROM LAST STRESS PERIOD\n"), std::string::npos);
  EXPECT_NE(text.find(" \n REUSING EXDP FROM LAST STRESS PERIOD\n"), std::string::npos);
  EXPECT_EQ(text.find("REUSING SURF"), std::string::npos);
  // The rate was stored as 0.25 * 2 * 4 = 2; multiplying it by the area again would give 16.
  EXPECT_EQ(values(m.sim, evt.EVTR), std::vector<float>{2});
  EXPECT_EQ(values(m.sim, evt.SURF), std::vector<float>{20});
  EXPECT_EQ(values(m.sim, evt.EXDP), std::vector<float>{4});
}

TEST(Evapotranspiration, AllocationTexts) {
  StressModel m(1, 2, 2, "et_texts");
  // Under option 2 four arrays of 4 values each, for surface, rate, depth and layer, make the 16
  // elements in the listing.
  m.input(kEVT, 13, "         2        41\n");
  Evapotranspiration evt;
  evtAllocate(m.sim, evt);
  EXPECT_EQ(m.listing(),
            " \n EVT5 -- EVAPOTRANSPIRATION PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM UNIT 13\n"
            " OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED NODE IN EACH VERTICAL COLUMN\n"
            " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 41\n"
            "         16 ELEMENTS OF X ARRAY ARE USED BY EVT\n" +
                formatLayout("(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)",
                             static_cast<int>(m.sim.pool.next - 1), 15000000));
}

// The compact save of option 3 names the layer that took each column's recharge and takes
// each value from that layer.
TEST(Recharge, CompactSaveInLayerIndicatorForm) {
  StressModel m(2, 1, 4, "recharge_compact");
  std::string name = m.binaryOutput(40);
  m.input(kRCH, 12, "         3        40\n         0\nCONSTANT 0.5\n");
  Recharge rch;
  rechargeAllocate(m.sim, rch);
  m.createPool();
  setColumns(m);
  rechargeReadPrepare(m.sim, rch);
  // The value 2 selects the compact form; it has to be set before rechargeBudget, which writes the
  // record.
  m.sim.ICBCFL = 2;
  rechargeBudget(m.sim, rch);
  // Closing the unit completes the output, and opening the same file as an old one starts reading
  // at its first record.
  m.sim.units.close(40);
  m.sim.units.open(40, name, FileForm::Unformatted, FileAccess::Sequential, 0, FileStatus::Old);
  UnitFile& file = m.sim.units.at(40);
  // The fields match the first record byte for byte: two integers, 16 characters and three
  // integers, with no padding between them. The records have to be read in the order they were
  // written.
  struct {
    std::int32_t step, period;
    char label[16];
    std::int32_t cols, rows, layers;
  } header{};
  const BinaryTarget h[] = {{&header, sizeof header}};
  readRecord(file, h);
  EXPECT_EQ(std::string(header.label, 16), "        RECHARGE");
  // The negative layer count marks the compact form; its size is still the 2 layers of the grid.
  EXPECT_EQ(header.layers, -2);
  struct {
    std::int32_t code;
    float delt, periodTime, totalTime;
  } time{};
  const BinaryTarget t[] = {{&time, sizeof time}};
  readRecord(file, t);
  // Code 3 announces a layer indicator for each column, followed by one value for each.
  EXPECT_EQ(time.code, 3);
  std::int32_t indicators[4] = {};
  const BinaryTarget i[] = {{indicators, sizeof indicators}};
  readRecord(file, i);
  EXPECT_EQ(std::vector<std::int32_t>(indicators, indicators + 4),
            (std::vector<std::int32_t>{1, 2, 1, 1}));
  float rates[4] = {};
  const BinaryTarget r[] = {{rates, sizeof rates}};
  readRecord(file, r);
  // Column 2 gets its 10 from layer 2. Columns 3 and 4 point to layer 1, where a constant-head and
  // an inactive cell took nothing, so their values are 0.
  EXPECT_EQ(std::vector<float>(rates, rates + 4), (std::vector<float>{5, 10, 0, 0}));
}

}  // namespace
}  // namespace aq
