// Whole runs of aquifers whose answers are known exactly: steady confined flow between two
// constant-head columns, a transient drawdown that must conserve volume, and the face flows
// of the budget file checked against the saved heads and the conductances of the input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "common/input_fields.h"
#include "e2e/grid_model.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"
#include "flow/bcf_options.h"

namespace aq {
namespace {

using aq::testing::discrepancies;
using aq::testing::findRecord;
using aq::testing::GridModel;
using aq::testing::freeValues;
using aq::testing::g10;
using aq::testing::i10;
using aq::testing::lastBudgetRate;
using aq::testing::lastSavedHeads;
using aq::testing::optionsLine;
using aq::testing::ProgramRun;
using aq::testing::RunResult;

TEST(BcfRuns, SteadyConfinedFlowBetweenConstantHeadColumnsIsLinear) {
  // Uniform transmissivity 10 and leakance 0.01, cells DELC 10 wide: whatever the averaging
  // rule and the column widths, the flux is the same through every face, so the heads lie on
  // a straight line through the node positions, in every row and every layer.
  struct Case {
    const char* name;
    int layers, rows;
    const char* code;  // the layer code of every layer
    std::vector<double> delr;
  };
  const std::vector<Case> cases = {
      {"one_row_harmonic", 1, 1, " 0", {10, 10, 10, 10, 10, 10}},
      {"uneven_columns_arithmetic", 1, 3, "10", {5, 10, 20, 10, 5, 15}},
      {"uneven_columns_logarithmic", 1, 2, "20", {5, 10, 20, 10, 5, 15}},
      {"three_isotropic_layers", 3, 2, " 0", {10, 20, 10, 30, 10, 10}},
      {"layers_of_type_2", 2, 2, " 2", {10, 10, 10, 10, 10, 10}},
  };
  const double t = 10, delc = 10, hl = 100, hr = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridModel m;
    m.layers = c.layers;
    m.rows = c.rows;
    m.cols = static_cast<int>(c.delr.size());
    std::string bcf = optionsLine(1, 40, -999.0f);
    for (int k = 0; k < c.layers; ++k) bcf += c.code;
    bcf += "\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n" + freeValues(c.delr) + "CONSTANT 10.0\n";
    for (int k = 1; k <= c.layers; ++k) {
      bcf += "CONSTANT 10.0\n";                        // transmissivity
      if (k < c.layers) bcf += "CONSTANT 0.01\n";      // leakance
      if (std::string(c.code) == " 2") bcf += "CONSTANT 0.0\n";  // top below the heads: confined
    }
    m.flow = bcf;
    const RunResult r = runModel("bcf_" + std::string(c.name), m);
    ASSERT_EQ(r.status, 0) << r.listing;

    std::vector<double> x(c.delr.size());
    for (std::size_t j = 1; j < x.size(); ++j) x[j] = x[j - 1] + 0.5 * (c.delr[j - 1] + c.delr[j]);
    const double length = x.back();
    const double flux = t * delc * (hl - hr) / length;  // through every face of every row
    const std::size_t nc = c.delr.size(), perLayer = nc * c.rows;
    ASSERT_EQ(r.heads.size(), perLayer * c.layers);
    for (std::size_t n = 0; n < r.heads.size(); ++n) {
      const std::size_t j = n % nc;
      EXPECT_NEAR(r.heads[n], hl + (hr - hl) * x[j] / length, 1e-4) << "cell " << n + 1;
    }

    // The face flows of the budget file agree with the saved heads and the conductances of
    // the input: T DELC over the distance between the nodes.
    const auto* right = findRecord(r, "FLOW RIGHT FACE ");
    ASSERT_NE(right, nullptr);
    for (std::size_t n = 0; n < r.heads.size(); ++n) {
      const std::size_t j = n % nc;
      if (j + 1 == nc) {
        EXPECT_EQ(right->values[n], 0.0f);
        continue;
      }
      const double cond = t * delc / (x[j + 1] - x[j]);
      EXPECT_NEAR(right->values[n], cond * (r.heads[n] - r.heads[n + 1]), 2e-3);
      EXPECT_NEAR(right->values[n], flux, 2e-3);
    }
    const auto* front = findRecord(r, "FLOW FRONT FACE ");
    EXPECT_EQ(front != nullptr, c.rows > 1);
    if (front) {
      for (float v : front->values) EXPECT_NEAR(v, 0.0, 1e-3);
    }
    const auto* lower = findRecord(r, "FLOW LOWER FACE ");
    EXPECT_EQ(lower != nullptr, c.layers > 1);
    if (lower) {
      for (float v : lower->values) EXPECT_NEAR(v, 0.0, 1e-3);
    }
    // The constant-head cells of the left column supply what the right column takes.
    const double total = flux * c.rows * c.layers;
    EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", false), total, 1e-3 * total);
    EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", true), total, 1e-3 * total);
    for (double d : discrepancies(r.listing)) EXPECT_LE(std::fabs(d), 0.01);
  }
}

TEST(BcfRuns, SteadyWaterTableFollowsTheDupuitParabola) {
  // A water-table layer on a flat bottom at 0, conductivity 5, between heads of 20 and 10.
  // With the arithmetic mean of the transmissivities, or the unconfined rule (mean
  // conductivity times mean saturated thickness), the flux between nodes is
  // K (h1^2 - h2^2) / (2 dx): the squared heads are linear in x at the nodes.
  for (const char* code : {"11", "31"}) {
    SCOPED_TRACE(code);
    GridModel m;
    m.cols = 8;
    m.rows = 2;
    m.leftHead = 20;
    m.rightHead = 10;
    m.startHead = 15;
    m.flow = optionsLine(1, 40, -999.0f) + code +
            "\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 5.0\nCONSTANT 0.0\n";
    const RunResult r = runModel("bcf_dupuit_" + std::string(code), m);
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_EQ(r.heads.size(), 16u);
    const double q = 5.0 * 10.0 * (400.0 - 100.0) / (2 * 70.0);  // per row
    for (std::size_t n = 0; n < r.heads.size(); ++n) {
      const double x = 10.0 * static_cast<double>(n % 8);
      EXPECT_NEAR(r.heads[n], std::sqrt(400.0 - 300.0 * x / 70.0), 1e-3) << "cell " << n + 1;
    }
    const auto* right = findRecord(r, "FLOW RIGHT FACE ");
    ASSERT_NE(right, nullptr);
    for (std::size_t n = 0; n < r.heads.size(); ++n) {
      if (n % 8 != 7) EXPECT_NEAR(right->values[n], q, 1e-2 * q) << "cell " << n + 1;
    }
    EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", false), 2 * q, 1e-3 * q);
    for (double d : discrepancies(r.listing)) EXPECT_LE(std::fabs(d), 0.01);
  }
}

TEST(BcfRuns, CellAboveTheWaterTableGoesDryAndLeavesTheModel) {
  // The last cell of the row sits on a bottom of 30, above the constant head of 20 that the
  // rest of the row settles to: it dries during the iterations, is reported, takes the dry
  // head and no longer counts in the budget.
  GridModel m;
  m.cols = 5;
  m.iboundRow = {-1, 1, 1, 1, 1};
  m.startRow = {20, 25, 30, 33, 35};
  m.flow = optionsLine(1, 40, -999.0f) + " 1\n" +
          "CONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 2.0\n"
          "INTERNAL 1.0 (FREE) -1\n0 0 0 0 30\n";
  const RunResult r = runModel("bcf_dries", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  EXPECT_NE(r.listing.find("LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n    DRY(  1,  5)   \n"),
            std::string::npos)
      << r.listing;
  ASSERT_EQ(r.heads.size(), 5u);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.heads[j], 20.0, 1e-3) << "column " << j + 1;
  EXPECT_EQ(r.heads[4], -999.0f);
  EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", false), 0.0, 1e-3);
  EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", true), 0.0, 1e-3);
}

TEST(BcfRuns, TransientDrawdownConservesVolume) {
  // A convertible top layer (bottom 50, top 95) over a confined one, both starting at 100 and
  // drained toward a constant head of 80 in column 1: the top layer's heads fall through its
  // top, switching its storage from confined to specific yield, while every step's budget
  // must still close.
  GridModel m;
  m.layers = 2;
  m.rows = 3;
  m.cols = 6;
  m.leftHead = 80;
  m.rightHead = 100;
  m.startHead = 100;
  m.periods = {{10.0, 5, 1.5}, {20.0, 3, 1.0}};
  m.flow = optionsLine(0, 40, -999.0f) + " 3 0\n"
          "CONSTANT 1.0\nCONSTANT 50.0\nCONSTANT 50.0\n"
          // layer 1: storage, conductivity, bottom, leakance, specific yield, top
          "CONSTANT 0.0001\nCONSTANT 2.0\nCONSTANT 50.0\nCONSTANT 0.001\nCONSTANT 0.2\n"
          "CONSTANT 95.0\n"
          // layer 2: storage, transmissivity
          "CONSTANT 0.0005\nCONSTANT 200.0\n";
  const RunResult r = runModel("bcf_transient", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  const std::vector<double> d = discrepancies(r.listing);
  ASSERT_EQ(d.size(), 2u * 8);  // cumulative and step, for every one of the 8 steps
  for (double v : d) EXPECT_LE(std::fabs(v), 0.01);
  // Water came out of storage and left through the constant heads.
  EXPECT_GT(lastBudgetRate(r.listing, "         STORAGE", false), 0.0);
  EXPECT_GT(lastBudgetRate(r.listing, "   CONSTANT HEAD", true), 0.0);
  // Heads fell below the top in the top layer next to the drain, not below the confined
  // layer's, and the last column kept its head.
  EXPECT_LT(r.heads[1], 95.0f);
  EXPECT_GT(r.heads[1], 80.0f);
  EXPECT_FLOAT_EQ(r.heads[5], 100.0f);
  // Five records per step: storage, constant head and the three faces.
  EXPECT_EQ(r.budget.size(), 5u * 8);
}

// A water-table layer (bottom 10) over a confined layer, one row of five columns, the last
// column held at 20. A well in the confined layer under column 1 pumps in the first period
// and injects in the second. The water-table cells above the drawdown dry; with a negative
// WETDRY only the cell below can wet them, once its head is 2 above their bottom.
// `moreEntries` are added to the name file; with `recharge` the top layer also takes a
// recharge read in the first period and reused in the second, and every step's budget is
// saved as well as printed.
void writeDryAndWetModel(ProgramRun& run, const std::string& moreEntries, bool recharge) {
  run.write("run.nam",
            "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nWEL 12 run.wel\nSIP 19 run.sip\n"
            "OC 22 run.oc\nDATA(BINARY) 30 heads.bin\nDATA(BINARY) 40 budget.bin\n" +
                std::string(recharge ? "RCH 18 run.rch\n" : "") + moreEntries);
  run.write("run.bas", "Drying and wetting\nunder a well\n" + i10(2) + i10(1) + i10(5) + i10(2) +
                           i10(4) + "\n\n" + i10(1) + i10(0) +
                           "\nINTERNAL 1 (FREE) -1\n1 1 1 1 -1\nINTERNAL 1 (FREE) -1\n1 1 1 1 -1\n" +
                           g10(-999.0) + "\nCONSTANT 20.0\nCONSTANT 20.0\n" + g10(100.0) +
                           i10(10) + g10(1.0) + "\n" + g10(100.0) + i10(10) + g10(1.0) + "\n");
  run.write("run.bcf", optionsLine(0, 40, -888.0f, 1, 0.5f, 2) +
                           " 1 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n"
                           // layer 1: specific yield, conductivity, bottom, leakance, WETDRY
                           "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 0.01\n"
                           "CONSTANT -2.0\n"
                           // layer 2: storage, transmissivity
                           "CONSTANT 0.001\nCONSTANT 100.0\n");
  run.write("run.wel", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(2) + i10(1) + i10(1) +
                           g10(-800.0) + "\n" + i10(1) + "\n" + i10(2) + i10(1) + i10(1) +
                           g10(800.0) + "\n");
  run.write("run.rch", i10(1) + i10(40) + "\n" + i10(0) + "\nCONSTANT 0.02\n" + i10(-1) + "\n");
  run.write("run.sip", i10(500) + i10(5) + "\n" + g10(1.0) + "   1.0E-05" + i10(1) + g10(0.0) +
                           i10(1000) + "\n");
  std::string oc = "HEAD SAVE UNIT 30\n";
  for (int p = 1; p <= 2; ++p) {
    for (int st = 1; st <= 10; ++st) {
      oc += "PERIOD " + std::to_string(p) + " STEP " + std::to_string(st) +
            "\n  SAVE HEAD\n  PRINT BUDGET\n" + (recharge ? "  SAVE BUDGET\n" : "");
    }
  }
  run.write("run.oc", oc);
}

TEST(BcfRuns, CellsDryUnderPumpingAndWetAgainUnderInjection) {
  // Every step's budget must close through the conversions.
  ProgramRun run("bcf_dry_and_wet");
  writeDryAndWetModel(run, "", false);
  ASSERT_EQ(run.run("run.nam"), 0) << run.read("run.lst");
  const std::string listing = run.read("run.lst");
  const std::size_t dry1 = listing.find("PERIOD=  1   (ROW,COL)\n    DRY(  1,  1)   \n");
  const std::size_t dry2 = listing.find("PERIOD=  1   (ROW,COL)\n    DRY(  1,  2)   \n");
  const std::size_t wet = listing.find("PERIOD=  2   (ROW,COL)\n    WET(  1,  1)   WET(  1,  2)   \n");
  EXPECT_NE(dry1, std::string::npos) << listing;
  EXPECT_NE(dry2, std::string::npos);
  EXPECT_NE(wet, std::string::npos);
  EXPECT_EQ(listing.find("WET", dry1 + 40), wet + 27);  // no wetting before the injection
  const std::vector<double> d = discrepancies(listing);
  EXPECT_EQ(d.size(), 2u * 20);
  for (double v : d) EXPECT_LE(std::fabs(v), 0.01);
  // At the end the injected water stands above the bottom in the wetted cells.
  const std::vector<float> heads = lastSavedHeads((run.dir / "heads.bin").string(), 2, 5);
  ASSERT_EQ(heads.size(), 10u);
  EXPECT_GT(heads[0], 12.0f);
  EXPECT_GT(heads[1], 10.0f);
  EXPECT_GT(heads[5], heads[0]);  // the injection is in the confined layer
}

// The link file is an output: writing it must not change the flow solution. The recharge
// of the columns that dry is reused after they wet again, so it must still be there.
TEST(BcfRuns, TheLinkFileLeavesTheHeadsAndBudgetsOfADryingModelAsTheyWere) {
  ProgramRun plain("bcf_dry_and_wet_unlinked");
  writeDryAndWetModel(plain, "", true);
  ASSERT_EQ(plain.run("run.nam"), 0) << plain.read("run.lst");
  ProgramRun linked("bcf_dry_and_wet_linked");
  writeDryAndWetModel(linked, "DATA(BINARY) 32 link.bin\n", true);
  ASSERT_EQ(linked.run("run.nam"), 0) << linked.read("run.lst");

  std::string listing = linked.read("run.lst");
  const std::string opening = " \n OPENING link.bin\n FILE TYPE:DATA(BINARY)   UNIT  32\n";
  const std::string saved =
      "\n HEADS AND FLOW TERMS SAVED ON UNIT 32 FOR USE BY MT3D TRANSPORT MODEL\n";
  ASSERT_NE(listing.find(opening), std::string::npos);
  listing.erase(listing.find(opening), opening.size());
  int steps = 0;
  for (std::size_t at; (at = listing.find(saved)) != std::string::npos; ++steps) {
    listing.erase(at, saved.size());
  }
  EXPECT_EQ(steps, 20);
  const std::string unlinked = plain.read("run.lst");
  // The columns dried and wetted again, with recharge reused.
  EXPECT_NE(unlinked.find("    WET(  1,  1)"), std::string::npos);
  EXPECT_NE(unlinked.find("REUSING RECH FROM LAST STRESS PERIOD"), std::string::npos);
  EXPECT_TRUE(listing == unlinked) << "the listings differ";
  EXPECT_TRUE(linked.read("heads.bin") == plain.read("heads.bin")) << "the heads differ";
  EXPECT_TRUE(linked.read("budget.bin") == plain.read("budget.bin")) << "the budgets differ";
}

TEST(BcfRuns, ConstantHeadFlowsListedInsteadOfSaved) {
  GridModel m;
  m.cols = 3;
  m.flow = optionsLine(1, -1, -999.0f) +
          " 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
  const RunResult r = runModel("bcf_listed", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  EXPECT_NE(r.listing.find(" \n    CONSTANT HEAD   PERIOD  1   STEP  1\n"
                           " LAYER  1   ROW   1   COL   1   RATE    250.000    \n"
                           " LAYER  1   ROW   1   COL   3   RATE   -250.000    \n"),
            std::string::npos)
      << r.listing;
  EXPECT_TRUE(r.budget.empty());
}

TEST(BcfRuns, BadLayerCodeEndsTheRunWithItsMessage) {
  struct Case {
    const char* name;
    const char* codes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"type", " 0 5", "\n INVALID LAYER TYPE:   5\n"},
      {"averaging", "50", "\n INVALID INTERBLOCK T CODE:  50\n"},
      {"type1_below_top", " 0 1", "\n LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridModel m;
    m.layers = 2;
    m.cols = 3;
    m.flow = optionsLine(1, 0, -999.0f) + c.codes + "\n";
    const RunResult r = runModel("bcf_bad_" + std::string(c.name), m);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.listing.size(), std::string(c.message).size());
    EXPECT_EQ(r.listing.substr(r.listing.size() - std::string(c.message).size()), c.message)
        << r.listing;
  }
}

}  // namespace
}  // namespace aq
