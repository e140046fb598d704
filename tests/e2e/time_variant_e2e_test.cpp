// Whole runs of one-row, one-layer models whose boundaries change in time: specified heads
// that run to their ending values, flow series whose volumes are booked step by step, and a
// reservoir that floods its columns as its stage rises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"

namespace aq {
namespace {

using aq::testing::budgetAmountAt;
using aq::testing::budgetTables;
using aq::testing::discrepancies;
using aq::testing::f10;
using aq::testing::freeValues;
using aq::testing::g10;
using aq::testing::i10;
using aq::testing::ProgramRun;
using aq::testing::savedHeadRecords;

// One layer, one row of cells 10 by 10, confined, transmissivity 10 (conductance 10 between
// neighbours); steady state unless a storage coefficient is given. Heads are saved and the
// budget printed at every step.
struct RowRun {
  std::vector<int> ibound;
  std::vector<double> start;
  double storage = 0;  // > 0: transient with this storage coefficient
  struct Period {
    double length;
    int steps;
    double multiplier;
  };
  std::vector<Period> periods = {{1.0, 1, 1.0}};
  std::vector<std::pair<std::string, std::string>> packages;  // code, input text
  std::vector<std::pair<int, std::string>> dataFiles;        // unit, text

  std::size_t cols() const { return ibound.size(); }

  void write(ProgramRun& run) const {
    std::string nam =
        "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nSIP 19 run.sip\nOC 22 run.oc\n"
                      "DATA(BINARY) 30 heads.bin\n";
    int unit = 40;
    for (const auto& [code, text] : packages) {
      nam += code + " " + std::to_string(unit++) + " run." + code + "\n";
      run.write("run." + code, text);
    }
    for (const auto& [dataUnit, text] : dataFiles) {
      const std::string file = "data" + std::to_string(dataUnit) + ".txt";
      nam += "DATA " + std::to_string(dataUnit) + " " + file + "\n";
      run.write(file, text);
    }
    run.write("run.nam", nam);
    std::string codes;
    for (int b : ibound) codes += " " + std::to_string(b);
    std::string bas = "Time-variant boundary test\none row\n" + i10(1) + i10(1) +
                      i10(static_cast<int>(cols())) + i10(static_cast<int>(periods.size())) +
                      i10(4) + "\n\n" + i10(0) + i10(0) + "\nINTERNAL 1 (FREE) -1\n" +
                      codes + "\n" + g10(-999.0) + "\nINTERNAL 1.0 (FREE) -1\n" +
                      freeValues(start);
    for (const Period& p : periods) bas += g10(p.length) + i10(p.steps) + g10(p.multiplier) + "\n";
    run.write("run.bas", bas);
    std::string bcf = i10(storage > 0 ? 0 : 1) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) +
                      i10(1) + i10(0) + "\n 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
    if (storage > 0) bcf += "CONSTANT " + std::to_string(storage) + "\n";
    run.write("run.bcf", bcf + "CONSTANT 10.0\n");
    run.write("run.sip", i10(500) + i10(5) + "\n" + f10(1.0) + "   1.0E-07" + i10(1) +
                             f10(0.0) + i10(10) + "\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (std::size_t p = 0; p < periods.size(); ++p) {
      for (int s = 1; s <= periods[p].steps; ++s) {
        oc += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) +
              "\n  SAVE HEAD\n  PRINT BUDGET\n";
      }
    }
    run.write("run.oc", oc);
  }
};

struct RunResult {
  int status;
  std::string listing;
  std::vector<std::vector<float>> heads;  // every step's
};

RunResult runModel(const std::string& name, const RowRun& model) {
  ProgramRun run("time_variant_" + name);
  model.write(run);
  RunResult r;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  if (r.status == 0) r.heads = savedHeadRecords((run.dir / "heads.bin").string(), model.cols());
  return r;
}

void expectBudgetsClose(const std::string& listing, double tolerance) {
  const std::vector<double> d = discrepancies(listing);
  ASSERT_FALSE(d.empty()) << "no budget printed";
  for (double v : d) EXPECT_LE(std::fabs(v), tolerance);
}

// Eleven cells; column 1 runs from 10 to 20 in the first period and then from 20 to 35 in the
// second, column 11 holds 0. At steady state the interior lies on the straight line between
// them, and at the last step of each period the end columns stand at their ending heads,
// whether the steps are equal or grow.
TEST(TimeVariantRuns, SpecifiedHeadsEndAtTheirEndingValuesOnALinearProfile) {
  for (double multiplier : {1.0, 1.5}) {
    SCOPED_TRACE(multiplier);
    RowRun model;
    model.ibound.assign(11, 1);
    model.start.assign(11, 0.0);
    model.periods = {{10.0, 4, multiplier}, {30.0, 5, multiplier}};
    auto cell = [](int col, double start, double end) {
      return i10(1) + i10(1) + i10(col) + f10(start) + f10(end) + "\n";
    };
    model.packages = {{"CHD", i10(2) + "\n" + i10(2) + "\n" + cell(1, 10, 20) + cell(11, 0, 0) +
                                  i10(2) + "\n" + cell(11, 0, 0) + cell(1, 20, 35)}};
    RunResult r = runModel("chd_" + std::to_string(static_cast<int>(multiplier * 10)), model);
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_EQ(r.heads.size(), 9u);
    const std::pair<std::size_t, double> periodEnds[] = {{3, 20.0}, {8, 35.0}};
    for (const auto& [step, left] : periodEnds) {
      SCOPED_TRACE(step);
      for (std::size_t j = 0; j < 11; ++j) {
        EXPECT_NEAR(r.heads[step][j], left * (10.0 - j) / 10.0, 2e-5 * left) << "column " << j + 1;
      }
    }
    // Within the first period the left head follows the elapsed fraction of the period.
    double elapsed = 0;
    double delt = multiplier == 1.0 ? 2.5 : 10.0 * (1 - multiplier) / (1 - std::pow(multiplier, 4));
    for (int step = 0; step < 4; ++step) {
      elapsed += delt;
      delt *= multiplier;
      EXPECT_NEAR(r.heads[step][0], 10.0 + 10.0 * elapsed / 10.0, 2e-5) << "step " << step + 1;
    }
    expectBudgetsClose(r.listing, 0.01);
  }
}

// The integral from a to b of the series given at `times`, linear between them and along the
// last interval beyond the last time; at a time given twice the series jumps.
double seriesIntegral(const std::vector<double>& times, const std::vector<double>& values,
                      double a, double b) {
  auto valueIn = [&](double mid, double t) {  // on the interval that holds `mid`
    std::size_t i = 1;
    while (i + 1 < times.size() && mid > times[i]) ++i;
    const double slope = (values[i] - values[i - 1]) / (times[i] - times[i - 1]);
    return values[i - 1] + slope * (t - times[i - 1]);
  };
  std::vector<double> cuts = {a};
  for (double t : times) {
    if (t > a && t < b) cuts.push_back(t);
  }
  cuts.push_back(b);
  double sum = 0;
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    const double p = cuts[k - 1], q = cuts[k], mid = 0.5 * (p + q);
    if (q > p) sum += 0.5 * (valueIn(mid, p) + valueIn(mid, q)) * (q - p);
  }
  return sum;
}

// A flow series at column 3, two cells from a constant head, with specified times that fall
// inside the time steps, a jump, and a second period beyond the last time. Every step books
// the integral of the series over the step: the cumulative volumes in and out of the budget
// table are the sums of the steps' integrals, split by the sign of each step's flow.
TEST(TimeVariantRuns, SpecifiedFlowBooksTheIntegralOfItsSeriesEveryStep) {
  const std::vector<double> times = {0, 1.3, 3.7, 3.7, 9};
  const std::vector<double> rates = {0, 50, -20, 30, 10};
  RowRun model;
  model.ibound = {-1, 1, 1};
  model.start = {0, 0, 0};
  model.storage = 0.001;
  model.periods = {{6.0, 4, 1.2}, {6.0, 3, 1.0}};
  model.packages = {{"FHB", "5 1 0 0 0 0 0\n33 1.0 0\n33 1.0 0\n"}};
  model.dataFiles = {{33, "0 1.3 3.7 3.7 9\n1 1 3 0 0 50 -20 30 10\n"}};
  RunResult r = runModel("fhb_volumes", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  const std::vector<std::size_t> tables = budgetTables(r.listing);
  ASSERT_EQ(tables.size(), 7u);
  double elapsed = 0, volumeIn = 0, volumeOut = 0;
  std::size_t table = 0;
  for (const RowRun::Period& p : model.periods) {
    double delt = p.multiplier == 1.0
                      ? p.length / p.steps
                      : p.length * (1 - p.multiplier) / (1 - std::pow(p.multiplier, p.steps));
    for (int step = 1; step <= p.steps; ++step, ++table) {
      SCOPED_TRACE(table + 1);
      const double volume = seriesIntegral(times, rates, elapsed, elapsed + delt);
      (volume > 0 ? volumeIn : volumeOut) += std::fabs(volume);
      const std::string label = " SPECIFIED FLOWS";
      EXPECT_NEAR(budgetAmountAt(r.listing, tables[table], label, false, false), volumeIn, 2e-3);
      EXPECT_NEAR(budgetAmountAt(r.listing, tables[table], label, true, false), volumeOut, 2e-3);
      EXPECT_NEAR(budgetAmountAt(r.listing, tables[table], label, volume < 0, true),
                  std::fabs(volume) / delt, 2e-4);
      elapsed += delt;
      delt *= p.multiplier;
    }
  }
  expectBudgetsClose(r.listing, 0.01);
}

// A head series at column 1 (10 at time 0, 20 at time 10, and beyond along that line) and a
// fixed 0 at column 11, in a steady-state run that asks for interpolation: at every step the
// cells stand at the series value of the end of the step and the interior lies on the line
// between them.
TEST(TimeVariantRuns, HeadSeriesHoldsItsCellsAtTheEndOfEveryStep) {
  RowRun model;
  model.ibound.assign(11, 1);
  model.start.assign(11, 0.0);
  model.periods = {{10.0, 4, 1.0}, {5.0, 2, 1.5}};
  model.packages = {{"FHB", "2 0 2 1 0 0 0\n33 1.0 0\n33 1.0 0\n"}};
  model.dataFiles = {{33, "0 10\n1 1 1 0 10 20\n1 1 11 0 0 0\n"}};
  RunResult r = runModel("fhb_heads", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  EXPECT_NE(r.listing.find(" FLOW, HEAD, AND AUX VARIABLES WILL BE INTERPOLATED\n"),
            std::string::npos);
  ASSERT_EQ(r.heads.size(), 6u);
  const double ends[] = {2.5, 5, 7.5, 10, 12, 15};  // the second period's steps are 2 and 3
  for (std::size_t step = 0; step < 6; ++step) {
    SCOPED_TRACE(step + 1);
    const double left = 10 + ends[step];
    for (std::size_t j = 0; j < 11; ++j) {
      EXPECT_NEAR(r.heads[step][j], left * (10.0 - j) / 10.0, 2e-5 * left) << "column " << j + 1;
    }
  }
  expectBudgetsClose(r.listing, 0.01);
}

// A reservoir over columns 1-5 of land surface 1 ... 5 with a bed of conductance 1 and
// thickness 1, beside a constant head of 3 at column 6. Its stage rises from 0.5 to 5.5 over
// five equal steps, so each step floods one more column. Each flooded column leaks
// 1 x (stage - max(head, bed bottom)) at the saved heads; the others exchange nothing; the
// conditions table shows the hand-interpolated stage and the flooded area.
TEST(TimeVariantRuns, ReservoirFloodsItsColumnsOneByOne) {
  RowRun model;
  model.ibound = {1, 1, 1, 1, 1, -1};
  model.start.assign(6, 3.0);
  model.periods = {{10.0, 5, 1.0}};
  model.packages = {{"RES", i10(1) + i10(0) + i10(1) + i10(1) + i10(0) +
                                "\nINTERNAL 1 (FREE) -1\n1 1 1 1 1 0\n"
                                "INTERNAL 1.0 (FREE) -1\n1 2 3 4 5 9\n"
                                "CONSTANT 0.01\nCONSTANT 1.0\n" +
                                f10(0.5) + f10(5.5) + "\n"}};
  RunResult r = runModel("reservoir", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  ASSERT_EQ(r.heads.size(), 5u);
  const std::vector<std::size_t> tables = budgetTables(r.listing);
  ASSERT_EQ(tables.size(), 5u);
  std::size_t conditions = 0;
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    const double stage = 0.5 + step;
    double in = 0, out = 0;
    for (int j = 1; j <= 5; ++j) {
      const double land = j, bottom = land - 1, h = r.heads[step - 1][j - 1];
      if (land >= stage) continue;  // dry
      const double q = stage - std::max(h, bottom);
      (q > 0 ? in : out) += std::fabs(q);
    }
    const std::string label = " RESERV. LEAKAGE";
    EXPECT_NEAR(budgetAmountAt(r.listing, tables[step - 1], label, false, true), in, 1e-4);
    EXPECT_NEAR(budgetAmountAt(r.listing, tables[step - 1], label, true, true), out, 1e-4);
    // Flooded columns are 10 by 10: step x 100 of area.
    conditions = r.listing.find("RESERVOIR CONDITIONS FOR STRESS PERIOD", conditions + 1);
    ASSERT_NE(conditions, std::string::npos);
    const std::size_t row = r.listing.find("\n       1   ", conditions);
    ASSERT_NE(row, std::string::npos);
    EXPECT_NEAR(std::atof(r.listing.c_str() + row + 12), stage, 1e-5);
    EXPECT_NEAR(std::atof(r.listing.c_str() + row + 24), 100.0 * step, 1e-3);
  }
  // Both rules of the bed take part: at the last step the head stands above the bed bottom of
  // column 1 and below that of column 5.
  EXPECT_GT(r.heads[4][0], 0.0);
  EXPECT_LT(r.heads[4][4], 4.0);
  expectBudgetsClose(r.listing, 0.01);
}

}  // namespace
}  // namespace aq
