// Whole runs of one-row, one-layer steady-state models whose heads and boundary flows are known
// exactly: the finite-difference heads of these problems equal the analytic ones at the nodes.
// Every run must also close its printed budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"
#include "stress/stream_input.h"

namespace aq {
namespace {

using aq::testing::discrepancies;
using aq::testing::f10;
using aq::testing::firstBudgetRate;
using aq::testing::i10;
using aq::testing::lastSavedHeads;
using aq::testing::ProgramRun;

std::string freeRow(const std::vector<double>& values) {
  std::string out;
  for (double v : values) out += std::to_string(v) + " ";
  return out + "\n";
}

// One layer, one row, confined, transmissivity 10 and cells 10 by 10, so the conductance
// between neighbours is 10. Steady state, one period of one step.
struct RowModel {
  std::vector<int> ibound;
  std::vector<double> start;
  std::vector<std::pair<std::string, std::string>> packages;  // code, input text
  int steps = 1;
  bool linked = false;  // a link file on unit 32

  int cols() const { return static_cast<int>(ibound.size()); }

  void write(ProgramRun& run) const {
    std::string nam = "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nSIP 19 run.sip\nOC 22 run.oc\n";
    nam += "DATA(BINARY) 30 heads.bin\n";
    if (linked) nam += "DATA(BINARY) 32 link.bin\n";
    int unit = 40;
    for (const auto& [code, text] : packages) {
      std::string file = "run." + code;
      nam += code + " " + std::to_string(unit++) + " " + file + "\n";
      run.write(file, text);
    }
    run.write("run.nam", nam);
    std::vector<double> ib(ibound.begin(), ibound.end());
    std::string ibRow;
    for (int b : ibound) ibRow += std::to_string(b) + " ";
    run.write("run.bas",
              "One-row test model\nsteady state\n" + i10(1) + i10(1) + i10(cols()) +
                  i10(1) + i10(4) + "\n\n" + i10(0) + i10(0) +
                  "\nINTERNAL 1 (FREE) -1\n" + ibRow + "\n" + f10(-999.0) +
                  "\nINTERNAL 1.0 (FREE) -1\n" + freeRow(start) + f10(1.0) + i10(steps) +
                  f10(1.0) + "\n");
    run.write("run.bcf", i10(1) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) +
                             i10(1) + i10(0) +
                             "\n 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\n");
    run.write("run.sip", i10(500) + i10(5) + "\n" + f10(1.0) + "   1.0E-06" +
                             i10(1) + f10(0.0) + i10(10) + "\n");
    run.write("run.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
  }
};

struct RunResult {
  int status;
  std::string listing;
  std::vector<float> heads;
  std::string link;
};

RunResult runModel(const std::string& name, const RowModel& model) {
  ProgramRun run("stress_" + name);
  model.write(run);
  RunResult r;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  r.link = run.read("link.bin");
  if (r.status == 0) {
    r.heads = lastSavedHeads((run.dir / "heads.bin").string(), 1, model.ibound.size(), NAN);
  }
  return r;
}

// The first budget closes: its cumulative and its step discrepancy.
void expectBudgetCloses(const std::string& listing) {
  const std::vector<double> d = discrepancies(listing);
  ASSERT_FALSE(d.empty()) << "no budget printed";
  ASSERT_GE(d.size(), 2u);
  for (int k = 0; k < 2; ++k) EXPECT_LE(std::fabs(d[k]), 0.01);
}

void expectHeads(const RunResult& r, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(r.heads.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j) {
    EXPECT_NEAR(r.heads[j], expected[j], tolerance) << "column " << j + 1;
  }
}

// Recharge 0.01 per unit area (1.0 per cell) between two constant heads of 0 at columns 1
// and 11: h = R x (L - x) / (2 T) with x the distance from column 1.
TEST(StressRuns, UniformRechargeBetweenConstantHeadsIsParabolic) {
  RowModel model;
  model.ibound = {-1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1};
  model.start.assign(11, 0.0);
  model.packages = {{"RCH", i10(1) + i10(0) + "\n" + i10(1) +
                                "\nCONSTANT 0.01\n"}};
  RunResult r = runModel("recharge", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  std::vector<double> expected;
  for (int j = 0; j < 11; ++j) {
    double x = 10.0 * j;
    expected.push_back(0.01 * x * (100.0 - x) / (2 * 10.0));
  }
  expectHeads(r, expected, 1e-4);
  EXPECT_NEAR(firstBudgetRate(r.listing, "        RECHARGE", false), 9.0, 1e-3);
  EXPECT_NEAR(firstBudgetRate(r.listing, "   CONSTANT HEAD", true), 9.0, 1e-3);
  expectBudgetCloses(r.listing);
  // Without a file on unit 32 nothing is written for the transport model.
  EXPECT_TRUE(r.link.empty());
  EXPECT_EQ(r.listing.find("FOR USE BY MT3D TRANSPORT MODEL"), std::string::npos);
}

// A list record outside the grid ends the run before the first time step, with a message in
// the listing naming the package, the period, the entry and the cell.
TEST(StressRuns, ListRecordOutsideTheGridStopsTheRun) {
  RowModel model;
  model.ibound = {-1, 1, 1};
  model.start = {0, 0, 0};
  model.packages = {{"WEL", i10(2) + i10(0) + "\n" + i10(2) + "\n" +
                                i10(1) + i10(1) + i10(2) + f10(-1.0) + "\n" +
                                i10(1) + i10(1) + i10(4) + f10(-1.0) + "\n"}};
  RunResult r = runModel("outside", model);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find("\n WEL ENTRY     2 OF STRESS PERIOD   1 LIES OUTSIDE THE GRID: LAYER"
                           "     1, ROW     1, COLUMN     4\n"),
            std::string::npos)
      << r.listing;
  EXPECT_EQ(r.listing.find("VOLUMETRIC BUDGET"), std::string::npos);
}

// A well pumping 5 at column 1 draws through the row from a general-head boundary of head 100
// and conductance 2 at column 6: the head falls 0.5 per cell and 2.5 across the boundary.
TEST(StressRuns, WellFedByGeneralHeadBoundaryIsLinear) {
  RowModel model;
  model.ibound.assign(6, 1);
  model.start.assign(6, 100.0);
  model.packages = {
      {"WEL", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(1) + i10(1) +
                  i10(1) + f10(-5.0) + "\n"},
      {"GHB", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(1) + i10(1) +
                  i10(6) + f10(100.0) + f10(2.0) + "\n"},
  };
  RunResult r = runModel("well_ghb", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  expectHeads(r, {95.0, 95.5, 96.0, 96.5, 97.0, 97.5}, 1e-4);
  EXPECT_NEAR(firstBudgetRate(r.listing, "           WELLS", true), 5.0, 1e-4);
  EXPECT_NEAR(firstBudgetRate(r.listing, " HEAD DEP BOUNDS", false), 5.0, 1e-4);
  expectBudgetCloses(r.listing);
}

struct DrainCase {
  const char* name;
  double elevation;
  double startHead;
  std::vector<double> heads;
  double outflow;
};

// A drain of conductance 1 at column 3, two cells from a constant head of 10. Below the head it
// drains q with q = h3 - elevation and h3 = 10 - 0.2 q; at or above it the drain is dry, even
// when the run starts with the head above the drain.
TEST(StressRuns, DrainSwitchesOffAtItsElevation) {
  const double q = 2.0 / 1.2;
  const DrainCase cases[] = {
      {"Flowing", 8.0, 10.0, {10.0, 10.0 - 0.1 * q, 10.0 - 0.2 * q}, q},
      {"HeadAtElevation", 10.0, 10.0, {10, 10, 10}, 0},
      {"StartsAboveThenDry", 12.0, 15.0, {10, 10, 10}, 0},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    RowModel model;
    model.ibound = {-1, 1, 1};
    model.start = {10.0, c.startHead, c.startHead};
    model.packages = {{"DRN", i10(1) + i10(0) + "\n" + i10(1) + "\n" +
                                  i10(1) + i10(1) + i10(3) + f10(c.elevation) +
                                  f10(1.0) + "\n"}};
    RunResult r = runModel(std::string("drain_") + c.name, model);
    ASSERT_EQ(r.status, 0) << r.listing;
    expectHeads(r, c.heads, 1e-4);
    EXPECT_NEAR(firstBudgetRate(r.listing, "          DRAINS", true), c.outflow, 1e-4);
    EXPECT_EQ(firstBudgetRate(r.listing, "          DRAINS", false), 0.0);
    expectBudgetCloses(r.listing);
  }
}

struct RiverCase {
  const char* name;
  double bottom;
  std::vector<double> heads;
  double leakage;
};

// A river of stage 10 and conductance 1 at column 3, two cells from a constant head of 0. With
// the head below the bottom the leakage is 1 x (10 - bottom) whatever the head; above it,
// q = 10 - h3 with h3 = 0.2 q.
TEST(StressRuns, RiverLeakageIsConstantBelowItsBottom) {
  const double q = 10.0 / 1.2;
  const RiverCase cases[] = {
      {"BelowBottom", 5.0, {0, 0.5, 1.0}, 5.0},
      {"AboveBottom", 0.5, {0, 0.1 * q, 0.2 * q}, q},
  };
  for (const RiverCase& c : cases) {
    SCOPED_TRACE(c.name);
    RowModel model;
    model.ibound = {-1, 1, 1};
    model.start = {0, 0, 0};
    model.packages = {{"RIV", i10(1) + i10(0) + "\n" + i10(1) + "\n" +
                                  i10(1) + i10(1) + i10(3) + f10(10.0) +
                                  f10(1.0) + f10(c.bottom) + "\n"}};
    RunResult r = runModel(std::string("river_") + c.name, model);
    ASSERT_EQ(r.status, 0) << r.listing;
    expectHeads(r, c.heads, 1e-4);
    EXPECT_NEAR(firstBudgetRate(r.listing, "   RIVER LEAKAGE", false), c.leakage, 1e-4);
    expectBudgetCloses(r.listing);
  }
}

struct EtCase {
  const char* name;
  double surface;
  std::vector<double> heads;
  double outflow;
};

// ET of maximum rate 0.02 per unit area (2 per cell) and extinction depth 4 at column 2, next
// to a constant head of 10.
TEST(StressRuns, EvapotranspirationFallsLinearlyToTheExtinctionDepth) {
  const double within = 2.0 / 1.05;  // q = 2 (1 - (10 - h)/4) with h = 10 - q/10
  const EtCase cases[] = {
      {"AboveSurface", 5.0, {10, 9.8}, 2.0},
      {"WithinDepth", 10.0, {10, 10 - within / 10}, within},
      {"BeyondDepth", 20.0, {10, 10}, 0},
  };
  for (const EtCase& c : cases) {
    SCOPED_TRACE(c.name);
    RowModel model;
    model.ibound = {-1, 1};
    model.start = {10, 10};
    model.packages = {{"EVT", i10(1) + i10(0) + "\n" + i10(1) + i10(1) +
                                  i10(1) + "\nCONSTANT " + std::to_string(c.surface) +
                                  "\nCONSTANT 0.02\nCONSTANT 4\n"}};
    RunResult r = runModel(std::string("et_") + c.name, model);
    ASSERT_EQ(r.status, 0) << r.listing;
    expectHeads(r, c.heads, 1e-4);
    EXPECT_NEAR(firstBudgetRate(r.listing, "              ET", true), c.outflow, 1e-4);
    EXPECT_EQ(firstBudgetRate(r.listing, "              ET", false), 0.0);
    expectBudgetCloses(r.listing);
  }
}

// The records of a framed binary file: each one's data bytes.
std::vector<std::string> framedRecords(const std::string& bytes) {
  std::vector<std::string> records;
  if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFD) return records;
  std::size_t at = 1;
  auto lengthBytes = [](std::size_t n) { return n < 64 ? 1u : n < 16384 ? 2u : n < 4194304 ? 3u : 4u; };
  while (at < bytes.size()) {
    std::size_t k = (static_cast<unsigned char>(bytes[at]) & 3) + 1;
    std::size_t value = 0;
    for (std::size_t b = 0; b < k; ++b) value |= std::size_t(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
    std::size_t n = value >> 2;
    records.push_back(bytes.substr(at + k, n));
    at += k + n + lengthBytes(n + k);
  }
  return records;
}

std::int32_t intAt(const std::string& data, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, data.data() + offset, 4);
  return v;
}

// Every package writes its group at every time step, in the driver's order, the list groups
// with the current counts.
TEST(StressRuns, LinkFileHoldsEveryGroupAtEveryStep) {
  RowModel model;
  model.ibound = {-1, 1, 1, 1};
  model.start = {10, 10, 10, 10};
  model.steps = 2;
  model.linked = true;
  auto one = [](const std::string& fields) {
    return i10(1) + i10(0) + "\n" + i10(1) + "\n" + fields + "\n";
  };
  model.packages = {
      {"WEL", one(i10(1) + i10(1) + i10(2) + f10(-1.0))},
      {"DRN", one(i10(1) + i10(1) + i10(3) + f10(5.0) + f10(1.0))},
      {"RIV", one(i10(1) + i10(1) + i10(4) + f10(9.0) + f10(1.0) + f10(8.0))},
      {"GHB", one(i10(1) + i10(1) + i10(4) + f10(10.0) + f10(1.0))},
      {"RCH", i10(1) + i10(0) + "\n" + i10(1) + "\nCONSTANT 0.001\n"},
      {"EVT", i10(1) + i10(0) + "\n" + i10(1) + i10(1) + i10(1) +
                  "\nCONSTANT 20\nCONSTANT 0.0001\nCONSTANT 50\n"},
  };
  RunResult r = runModel("link", model);
  ASSERT_EQ(r.status, 0) << r.listing;
  const std::string line =
      "\n HEADS AND FLOW TERMS SAVED ON UNIT 32 FOR USE BY MT3D TRANSPORT MODEL\n";
  std::size_t first = r.listing.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.listing.find(line, first + 1), std::string::npos);

  // Label (blank for data records) and size of every record of one step.
  const std::pair<const char*, std::size_t> group[] = {
      {"HEAD", 36}, {"", 16}, {"QXX", 36}, {"", 16}, {"CNH", 40}, {"", 16},
      {"WEL", 40},  {"", 16}, {"DRN", 40}, {"", 16}, {"RCH", 36}, {"", 16},
      {"EVT", 36},  {"", 16}, {"RIV", 40}, {"", 16}, {"GHB", 40}, {"", 16},
  };
  const std::size_t perStep = std::size(group);
  std::vector<std::string> records = framedRecords(r.link);
  ASSERT_EQ(records.size(), 2 * perStep);
  for (int step = 1; step <= 2; ++step) {
    for (std::size_t g = 0; g < perStep; ++g) {
      SCOPED_TRACE(std::to_string(step) + ": record " + std::to_string(g));
      const std::string& rec = records[(step - 1) * perStep + g];
      ASSERT_EQ(rec.size(), group[g].second);
      if (group[g].first[0] == 0) continue;
      EXPECT_EQ(intAt(rec, 0), 1);     // period
      EXPECT_EQ(intAt(rec, 4), step);  // time step
      EXPECT_EQ(intAt(rec, 8), 4);     // columns
      EXPECT_EQ(rec.substr(20, 16), (std::string(group[g].first) + std::string(16, ' ')).substr(0, 16));
      if (rec.size() == 40) {
        EXPECT_EQ(intAt(rec, 36), 1);  // one entry in each list
      }
    }
  }
  // The well's entry: layer 1, row 1, column 2, rate -1.
  const std::string& well = records[7];
  EXPECT_EQ(intAt(well, 0), 1);
  EXPECT_EQ(intAt(well, 8), 2);
  float rate = 0;
  std::memcpy(&rate, well.data() + 12, 4);
  EXPECT_EQ(rate, -1.0f);
  expectBudgetCloses(r.listing);
}

// A stream reach at column 3 leaks toward the constant head at column 1 through two faces of
// conductance 10, so h3 = Q / 5 and Q = C (10 - h3) with C = 1: Q = 25 / 3 when the reach
// carries enough, and exactly its inflow when it does not.
TEST(StressRuns, StreamLeakageReachesTheConstantHead) {
  struct Case {
    const char* name;
    double inflow, leakage;
  } cases[] = {{"HeadDependent", 20, 25.0 / 3}, {"CappedByTheInflow", 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StreamInput input{.reaches = {{1, 1, 3, 1, 1, c.inflow, 10, 1, 0, 1}}};
    RowModel model;
    model.ibound = {-1, 1, 1};
    model.start = {0, 0, 0};
    model.linked = true;
    model.packages = {{"STR", input.text()}};
    RunResult r = runModel(std::string("stream_") + c.name, model);
    ASSERT_EQ(r.status, 0) << r.listing;
    expectHeads(r, {0, c.leakage / 10, c.leakage / 5}, 1e-4);
    EXPECT_NEAR(firstBudgetRate(r.listing, "  STREAM LEAKAGE", false), c.leakage, 1e-3);
    EXPECT_NEAR(firstBudgetRate(r.listing, "   CONSTANT HEAD", true), c.leakage, 1e-3);
    expectBudgetCloses(r.listing);
    // Heads, QXX, CNH with its entry, then the reach under the river label.
    std::vector<std::string> records = framedRecords(r.link);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[6].substr(20, 16), "RIV             ");
    EXPECT_EQ(intAt(records[6], 36), 1);
    EXPECT_EQ(intAt(records[7], 8), 3);  // column
    float rate = 0;
    std::memcpy(&rate, records[7].data() + 12, 4);
    EXPECT_NEAR(rate, c.leakage, 1e-3);
  }
}

// The transport model cannot take rivers and streams together: the run stops at the end of its
// first time step, after the budget stages and before the head output.
TEST(StressRuns, RiversAndStreamsTogetherStopAfterTheFirstBudget) {
  testing::StreamInput input{.reaches = {{1, 1, 3, 1, 1, 5, 10, 1, 0, 1}}};
  RowModel model;
  model.ibound = {-1, 1, 1};
  model.start = {0, 0, 0};
  model.packages = {{"STR", input.text()},
                    {"RIV", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(1) + i10(1) + i10(2) +
                                f10(1.0) + f10(1.0) + f10(0.0) + "\n"}};
  RunResult r = runModel("river_and_stream", model);
  EXPECT_EQ(r.status, 1);
  const std::size_t stepOutput = r.listing.find("OUTPUT CONTROL FOR STRESS PERIOD  1   TIME STEP  1");
  const std::size_t stop =
      r.listing.find("\n STOP.  RIV1 AND STR1 PACKAGES CANNOT BE USED CONCURRENTLY IN MT3D SIMULATION\n");
  ASSERT_NE(stop, std::string::npos) << r.listing;
  EXPECT_LT(stepOutput, stop);
  EXPECT_EQ(r.listing.find("TIME SUMMARY AT END OF TIME STEP", stop), std::string::npos);
}

}  // namespace
}  // namespace aq
