// Whole runs with transient leakage through a confining bed between an upper aquifer held at a
// constant head and a pumped lower aquifer (one column of cells 10 by 10): the bed against the
// same bed split into many thin layers, a bed that equilibrates at once against a plain
// vertical conductance, and a run continued from a restart record against one long run.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"

namespace aq {
namespace {

using testing::f10;
using testing::i10;
using testing::ProgramRun;

constexpr double kArea = 100;
constexpr double kAquiferStorage = 1e-3;  // storage coefficient of the lower aquifer
constexpr double kPumping = -1;

struct Bed {
  double kv = 0.01, thickness = 5, specificStorage = 1e-4;
};

struct Column {
  Bed bed;
  int thinLayers = 0;  // 0: the bed is a transient-leakage unit; else this many bed layers
  int terms = 3;
  std::vector<int> steps{10};  // time steps of each stress period, each of length 1
  double tsmult = 1.2;
  std::string restartSave, restartRead;  // file names; empty: none
  std::string startHeads;                // a head file to start from; empty: all 0
  bool saveLastOnly = false;             // heads saved at the last step only
  std::string flow = "BCF";              // the aquifer flow package, "BCF", "GFD" or none ("")
  bool steady = false;
  double aquiferTop = NAN;               // the pumped aquifer a layer of type 2 with this top
};

int layerCount(const Column& c) { return c.thinLayers == 0 ? 2 : c.thinLayers + 2; }

std::string basicInput(const Column& c) {
  const int nl = layerCount(c);
  std::string text = "Confining bed\nover a pumped aquifer\n" + i10(nl) + i10(1) + i10(1) +
                     i10(static_cast<int>(c.steps.size())) + i10(4) + "\n\n" + i10(0) + i10(0) + "\n";
  for (int k = 1; k <= nl; ++k) text += k == 1 ? "CONSTANT -1\n" : "CONSTANT 1\n";
  text += f10(-999.0) + "\n";
  for (int k = 1; k <= nl; ++k) {
    text += c.startHeads.empty() ? "CONSTANT 0.0\n" : "EXTERNAL 70 1.0 (BINARY) -1\n";
  }
  for (int n : c.steps) text += f10(1.0 * n) + i10(n) + f10(c.tsmult) + "\n";
  return text;
}

// Every layer confined; a thin bed layer i holds Ss x db of storage and joins its neighbours
// by Kv / db, and the bed's outer halves join the aquifers by Kv / (db / 2).
std::string flowInput(const Column& c) {
  const int nl = layerCount(c);
  std::string text = i10(0) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) + i10(1) + i10(0) + "\n";
  for (int k = 1; k <= nl; ++k) {
    text += (k % 40 == 1 && k > 1 ? "\n" : "") +
            std::string(k == nl && !std::isnan(c.aquiferTop) ? " 2" : " 0");
  }
  text += "\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
  const double db = c.thinLayers > 0 ? c.bed.thickness / c.thinLayers : c.bed.thickness;
  auto constant = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "CONSTANT %.9E\n", v);
    return std::string(buf);
  };
  for (int k = 1; k <= nl; ++k) {
    const bool bedLayer = k > 1 && k < nl;
    text += constant(k == nl ? kAquiferStorage : bedLayer ? c.bed.specificStorage * db : 0.0);
    text += constant(100.0);  // transmissivity
    if (k == nl && !std::isnan(c.aquiferTop)) text += constant(kAquiferStorage) + constant(c.aquiferTop);
    if (k == nl) break;
    if (c.thinLayers == 0) {
      text += constant(c.bed.kv / c.bed.thickness);  // replaced by the bed's formulation
    } else {
      const bool outerFace = k == 1 || k == nl - 1;
      text += constant(c.bed.kv / (outerFace ? db / 2 : db));
    }
  }
  return text;
}

// The same column for the general finite-difference package, given the capacities and the
// vertical conductance that block-centred flow forms (a single cell has no horizontal faces).
std::string gfdInput(const Column& c) {
  const int nl = layerCount(c);
  std::string text = i10(c.steady ? 1 : 0) + i10(0) + "\n";
  for (int k = 1; k <= nl; ++k) text += " 0";
  text += "\nCONSTANT 10.0\nCONSTANT 10.0\n";
  for (int k = 1; k <= nl; ++k) {
    if (!c.steady) text += k == nl ? "CONSTANT 0.1\n" : "CONSTANT 0.0\n";
    text += "CONSTANT 0.0\nCONSTANT 0.0\n";
    if (k < nl) text += "CONSTANT " + std::to_string(c.bed.kv / c.bed.thickness * kArea) + "\n";
  }
  return text;
}

std::string leakageInput(const Column& c) {
  const int save = c.restartSave.empty() ? 0 : 60, read = c.restartRead.empty() ? 0 : 61;
  char buf[64];
  std::snprintf(buf, sizeof buf, "CONSTANT %.9E\n", c.bed.specificStorage);
  return i10(1) + i10(0) + i10(c.terms) + i10(save) + i10(read) + "\n 1\nCONSTANT " +
         std::to_string(c.bed.kv) + "\nCONSTANT " + std::to_string(c.bed.thickness) + "\n" + buf;
}

std::string outputControl(const Column& c) {
  std::string text = "HEAD SAVE UNIT 30\n";
  for (std::size_t p = 0; p < c.steps.size(); ++p) {
    for (int s = 1; s <= c.steps[p]; ++s) {
      if (c.saveLastOnly && (p + 1 < c.steps.size() || s < c.steps[p])) continue;
      text += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) + "\n  SAVE HEAD\n";
      if (s == c.steps[p]) text += "  PRINT BUDGET\n";
    }
  }
  return text;
}

struct ColumnRun {
  int status = -1;
  std::string listing;
  std::vector<float> aquiferHeads;  // the lower aquifer at every saved step
  std::vector<float> lastHeads;     // every layer at the last step
};

ColumnRun runColumn(ProgramRun& run, const Column& c) {
  const int nl = layerCount(c);
  std::string nam = "LIST 6 run.lst\nBAS 1 run.bas\nSIP 19 run.sip\nOC 22 run.oc\n"
                    "WEL 12 run.wel\nDATA(BINARY) 30 heads.bin\n";
  if (!c.flow.empty()) nam += c.flow + " 11 run.flow\n";
  if (c.thinLayers == 0) nam += "TLK 40 run.tlk\n";
  if (!c.restartSave.empty()) nam += "DATA(BINARY) 60 " + c.restartSave + "\n";
  if (!c.restartRead.empty()) nam += "DATA(BINARY) 61 " + c.restartRead + "\n";
  if (!c.startHeads.empty()) nam += "DATA(BINARY) 70 " + c.startHeads + "\n";
  run.write("run.nam", nam);
  run.write("run.bas", basicInput(c));
  run.write("run.flow", c.flow == "GFD" ? gfdInput(c) : flowInput(c));
  run.write("run.sip", i10(200) + i10(5) + "\n" + f10(1.0) + "   1.0E-07" + i10(1) + f10(0.0) +
                           i10(10) + "\n");
  run.write("run.oc", outputControl(c));
  std::string wel = i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(nl) + i10(1) + i10(1) +
                    f10(kPumping) + "\n";
  for (std::size_t p = 1; p < c.steps.size(); ++p) wel += i10(-1) + "\n";
  run.write("run.wel", wel);
  if (c.thinLayers == 0) run.write("run.tlk", leakageInput(c));
  ColumnRun r;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  if (r.status != 0) return r;
  r.lastHeads.assign(nl, NAN);
  testing::readHeadRecords((run.dir / "heads.bin").string(), 1,
                           [&](int layer, const std::vector<float>& v) {
                             if (layer == nl) r.aquiferHeads.push_back(v[0]);
                             r.lastHeads[layer - 1] = v[0];
                           });
  return r;
}

// Both runs end normally and the pumped aquifer's heads of `run` are those of `reference` at
// each of the 10 steps, within `relative` of the reference's.
void expectAquiferHeadsAgree(const ColumnRun& run, const ColumnRun& reference, double relative) {
  ASSERT_EQ(run.status, 0) << run.listing;
  ASSERT_EQ(reference.status, 0) << reference.listing;
  ASSERT_EQ(run.aquiferHeads.size(), 10u);
  ASSERT_EQ(reference.aquiferHeads.size(), 10u);
  for (std::size_t s = 0; s < 10; ++s) {
    EXPECT_NEAR(run.aquiferHeads[s], reference.aquiferHeads[s],
                relative * std::fabs(reference.aquiferHeads[s]))
        << "step " << s + 1;
  }
}

// The bed's storage delays the drawdown of the aquifer (its total storage, Ss b A = 0.05, is
// half the aquifer's). The convolution represents the bed's response by a few decaying
// exponentials fitted to it, and the thin layers by a discretisation whose error falls as the
// square of their thickness; with 5 terms and 40 layers the two agree within 0.4 % of the
// drawdown over the whole run, and within 1 % as tested, while a bed without storage would be
// off by 9 % at the first step. The same holds for an aquifer with a top that the pumping
// draws below it from the second step on: the bed then sees the top in place of the head.
TEST(TransientLeakageRuns, BedMatchesTheBedSplitIntoThinLayers) {
  for (double top : {std::nan(""), -2.0}) {
    const std::string name = std::isnan(top) ? "confined" : "below_top";
    SCOPED_TRACE(name);
    ProgramRun tlkRun("tlk_convolution_" + name), thinRun("tlk_thin_layers_" + name);
    Column convolution;
    convolution.terms = 5;
    convolution.aquiferTop = top;
    Column thin = convolution;
    thin.thinLayers = 40;
    ColumnRun a = runColumn(tlkRun, convolution);
    ColumnRun b = runColumn(thinRun, thin);
    expectAquiferHeadsAgree(a, b, 0.01);
    if (!std::isnan(top)) EXPECT_LT(b.aquiferHeads[1], top);
    for (double d : testing::discrepancies(a.listing)) EXPECT_LE(std::fabs(d), 0.01);
  }
}

// With D DELT above 1000 (a bed of almost no storage) the bed passes water at once: the heads
// are those of the plain vertical conductance Kv A / b.
TEST(TransientLeakageRuns, InstantBedIsAPlainConductance) {
  ProgramRun tlkRun("tlk_instant"), plainRun("tlk_plain");
  Column instant;
  instant.bed.specificStorage = 1e-9;
  Column plain = instant;
  plain.thinLayers = 1;  // one bed layer of no storage: the series of two half-bed conductances
  plain.bed.specificStorage = 0;
  ColumnRun a = runColumn(tlkRun, instant);
  ColumnRun b = runColumn(plainRun, plain);
  ASSERT_EQ(a.status, 0) << a.listing;
  ASSERT_EQ(b.status, 0) << b.listing;
  ASSERT_EQ(a.aquiferHeads.size(), b.aquiferHeads.size());
  for (std::size_t s = 0; s < a.aquiferHeads.size(); ++s) {
    EXPECT_NEAR(a.aquiferHeads[s], b.aquiferHeads[s], 1e-4) << "step " << s + 1;
  }
}

// A run of two stress periods against the same run cut after the first period: the second
// part starts from the first part's last heads and its restart record, and ends with the heads
// of the long run (to the closure criterion: the heads it starts from are rounded to single
// precision).
TEST(TransientLeakageRuns, RestartContinuesOneLongRun) {
  ProgramRun longRun("tlk_long"), firstPart("tlk_first_part"), secondPart("tlk_second_part");
  Column whole;
  whole.steps = {6, 6};
  ColumnRun all = runColumn(longRun, whole);
  ASSERT_EQ(all.status, 0) << all.listing;

  Column first;
  first.steps = {6};
  first.restartSave = "restart.bin";
  first.saveLastOnly = true;
  ColumnRun one = runColumn(firstPart, first);
  ASSERT_EQ(one.status, 0) << one.listing;
  EXPECT_NE(one.listing.find("A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=   6.000000"),
            std::string::npos);

  // The last step's heads, saved layer by layer, start the second part.
  Column second;
  second.steps = {6};
  second.restartRead = "restart.bin";
  second.startHeads = "start.bin";
  secondPart.write("start.bin", firstPart.read("heads.bin"));
  secondPart.write("restart.bin", firstPart.read("restart.bin"));
  ColumnRun two = runColumn(secondPart, second);
  ASSERT_EQ(two.status, 0) << two.listing;
  EXPECT_NE(two.listing.find("A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN READ FOR TIME=   6.000000"),
            std::string::npos);
  ASSERT_EQ(two.aquiferHeads.size(), 6u);
  for (std::size_t s = 0; s < 6; ++s) {
    EXPECT_NEAR(two.aquiferHeads[s], all.aquiferHeads[6 + s], 1e-5) << "step " << s + 1;
  }
}

}  // namespace
}  // namespace aq

namespace aq {
namespace {

// The general finite-difference package in place of block-centred flow: the same beds, the
// same heads (to the rounding of the capacity the two packages are given). In a steady-state
// run the package cancels itself as it does beside block-centred flow.
TEST(TransientLeakageRuns, GeneralFiniteDifferenceFlowStandsInForBlockCentredFlow) {
  ProgramRun bcfRun("tlk_beside_bcf"), gfdRun("tlk_beside_gfd");
  Column beside;
  ColumnRun a = runColumn(bcfRun, beside);
  beside.flow = "GFD";
  ColumnRun b = runColumn(gfdRun, beside);
  expectAquiferHeadsAgree(b, a, 1e-5);

  ProgramRun steadyRun("tlk_steady_gfd");
  Column steady;
  steady.flow = "GFD";
  steady.steady = true;
  steady.steps = {1};
  ColumnRun c = runColumn(steadyRun, steady);
  ASSERT_EQ(c.status, 0) << c.listing;
  EXPECT_NE(c.listing.find(" TRANSIENT-LEAKAGE INAPPROPRIATE FOR STEADY-STATE PROBLEM.\n"
                           " OPTION CANCELLED, SIMULATION CONTINUING.\n"),
            std::string::npos)
      << c.listing;
  EXPECT_EQ(c.listing.find("C.B. STORAGE"), std::string::npos);
  // Steady state: the aquifer lies below the constant head (0) by the pumping over the bed's
  // plain conductance Kv A / b = 0.2.
  ASSERT_EQ(c.aquiferHeads.size(), 1u);
  EXPECT_NEAR(c.aquiferHeads[0], kPumping / 0.2, 1e-4);
}

// Without an aquifer flow package there are no cell sizes or layers for the beds.
TEST(TransientLeakageRuns, ModelWithoutAnAquiferFlowPackageIsRefused) {
  ProgramRun run("tlk_no_flow_package");
  Column bare;
  bare.flow = "";
  ColumnRun r = runColumn(run, bare);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" THE TLK PACKAGE (UNIT  40) TAKES THE LAYERS AND CELL SIZES OF AN AQUIFER"
                           " FLOW PACKAGE,\n BUT THE NAME FILE NAMES NEITHER THE BCF NOR THE GFD PACKAGE\n"),
            std::string::npos)
      << r.listing;
}

}  // namespace
}  // namespace aq

