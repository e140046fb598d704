// Whole runs with the general finite-difference flow package: the same confined model as a
// block-centred one given the conductances that package forms, a water table checked by hand,
// a cell that dries, the listing of constant-head flows, and the rest of the program (solvers,
// compact budget records, the link file, barriers) working with it in place of BCF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/grid_model.h"
#include "flow/bcf_options.h"

namespace aq {
namespace {

using testing::discrepancies;
using testing::findRecord;
using testing::freeValues;
using testing::g10;
using testing::GridModel;
using testing::i10;
using testing::lastBudgetRate;
using testing::optionsLine;
using testing::RunResult;

std::string gfdOptions(int steady, int cbc, const std::string& types) {
  return i10(steady) + i10(cbc) + "\n" + types + "\n";
}

// One line of a free-format array, every value to the last bit.
std::string exactValues(const std::vector<double>& values) {
  std::string out;
  char buf[32];
  for (double v : values) {
    std::snprintf(buf, sizeof buf, " %.17g", v);
    out += buf;
  }
  return out + "\n";
}

// A two-row array of one line per row, the same row twice.
std::string twoRows(const std::vector<double>& row) {
  return "INTERNAL 1.0 (FREE) -1\n" + exactValues(row) + exactValues(row);
}

// A well pumping 300 from layer 2, row 2, column 3.
std::string wellFile() {
  return i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(2) + i10(2) + i10(3) + g10(-300.0) + "\n";
}

// Two layers of transmissivity 10 on columns of widths 10 30 10 30 10 10 and rows of 10,
// leakance 2^-7 and storage coefficient 2^-10, transient over two steps of 2, pumped from layer 2.
// Every conductance and capacity that block-centred flow forms from these is exact in single
// precision: harmonic right faces 2 T DELC / (DELR(j) + DELR(j+1)) = 5 5 5 5 10, front faces
// T DELR = 10 30 10 30 10 10, vertical 2^-7 DELR DELC, capacities 2^-10 DELR DELC. The general
// finite-difference model is given exactly these.
TEST(GfdRuns, ModelMatchesBlockCentredFlowGivenItsConductances) {
  struct Case {
    const char* name;
    bool topInLayer2;  // layer 2 of type 2, its top at 60, secondary storage 2^-5
  };
  // Without a top the two models have the same equations: the same heads to the bit. With
  // one, the pumped cells fall below the top; the flow from above is corrected explicitly by
  // one package and implicitly by the other, which agree once the iterations have closed.
  for (const Case& c : {Case{"confined", false}, Case{"top_in_layer_2", true}}) {
    SCOPED_TRACE(c.name);
    const std::vector<double> delr = {10, 30, 10, 30, 10, 10};
    GridModel bcf;
    bcf.layers = 2;
    bcf.rows = 2;
    bcf.cols = 6;
    bcf.periods = {{4.0, 2, 1.0}};  // steps of 2
    bcf.packages = {{"WEL", wellFile()}};
    GridModel gfd = bcf;
    gfd.flowCode = "GFD";

    const std::string top = c.topInLayer2 ? "CONSTANT 0.03125\nCONSTANT 60.0\n" : "";
    const std::string layer = "CONSTANT 0.0009765625\nCONSTANT 10.0\n";
    bcf.flow = optionsLine(0, 40, -999.0f) + (c.topInLayer2 ? " 0 2" : " 0 0") +
               "\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n" + freeValues(delr) + "CONSTANT 10.0\n" +
               layer + "CONSTANT 0.0078125\n" + layer + top;

    std::vector<double> capacity, secondary, vertical;
    for (double w : delr) {
      capacity.push_back(0.0009765625 * w * 10);
      secondary.push_back(0.03125 * w * 10);
      vertical.push_back(0.0078125 * w * 10);
    }
    const std::string conductances = twoRows(capacity) + twoRows({5, 5, 5, 5, 10, 0}) +
                                     "INTERNAL 1.0 (FREE) -1\n" + freeValues(delr) +
                                     freeValues({0, 0, 0, 0, 0, 0});
    gfd.flow = gfdOptions(0, 40, c.topInLayer2 ? " 0 2" : " 0 0") + "INTERNAL 1.0 (FREE) -1\n" +
               freeValues(delr) + "CONSTANT 10.0\n" + conductances + twoRows(vertical) +
               conductances + (c.topInLayer2 ? twoRows(secondary) + "CONSTANT 60.0\n" : "");

    const RunResult a = runModel(std::string("gfd_as_bcf_") + c.name + "_bcf", bcf);
    const RunResult b = runModel(std::string("gfd_as_bcf_") + c.name + "_gfd", gfd);
    ASSERT_EQ(a.status, 0) << a.listing;
    ASSERT_EQ(b.status, 0) << b.listing;
    ASSERT_EQ(a.heads.size(), b.heads.size());
    if (c.topInLayer2) {
      EXPECT_LT(b.heads[20], 60.0f);  // the pumped cell
      for (std::size_t n = 0; n < a.heads.size(); ++n) {
        EXPECT_NEAR(b.heads[n], a.heads[n], 1e-3) << "cell " << n + 1;
      }
    } else {
      EXPECT_EQ(a.heads, b.heads);
    }
    const double rateTolerance = c.topInLayer2 ? 1e-3 : 1e-5;
    for (const char* label : {"         STORAGE", "   CONSTANT HEAD", "           WELLS"}) {
      SCOPED_TRACE(label);
      for (bool out : {false, true}) {
        const double x = lastBudgetRate(a.listing, label, out);
        EXPECT_NEAR(lastBudgetRate(b.listing, label, out), x, rateTolerance * (std::fabs(x) + 1));
      }
    }
    for (double d : discrepancies(b.listing)) EXPECT_LE(std::fabs(d), 0.01);
    EXPECT_GT(lastBudgetRate(b.listing, "         STORAGE", false), 0.0);
    // The same records; the storage rates, formed another way from terms of up to 100 x 0.3,
    // agree to a few units in the last place of those terms.
    ASSERT_EQ(a.budget.size(), b.budget.size());
    if (c.topInLayer2) continue;
    for (std::size_t r = 0; r < a.budget.size(); ++r) {
      SCOPED_TRACE(a.budget[r].label);
      EXPECT_EQ(a.budget[r].label, b.budget[r].label);
      ASSERT_EQ(a.budget[r].values.size(), b.budget[r].values.size());
      for (std::size_t n = 0; n < a.budget[r].values.size(); ++n) {
        const float x = a.budget[r].values[n];
        const double tolerance = a.budget[r].label == "         STORAGE" ? 2e-5 : 0.0;
        EXPECT_NEAR(b.budget[r].values[n], x, tolerance) << "cell " << n + 1;
      }
    }
  }
}

// A water-table layer on a flat bottom at 0 between heads of 20 and 10, columns 10 wide:
// conductance per unit thickness K DELC / DELR = 5 along rows. Neighbouring thicknesses differ
// by less than a ratio of 0.8, so each face takes the arithmetic mean thickness and passes
// 5 (h1 + h2) / 2 (h1 - h2): the squared heads fall linearly, the Dupuit parabola.
TEST(GfdRuns, WaterTableFollowsTheDupuitParabola) {
  GridModel m;
  m.flowCode = "GFD";
  m.cols = 8;
  m.rows = 2;
  m.leftHead = 20;
  m.rightHead = 10;
  m.startHead = 15;
  m.flow = gfdOptions(1, 40, " 1") + "CONSTANT 10.0\nCONSTANT 10.0\n" +
           "CONSTANT 5.0\nCONSTANT 5.0\nCONSTANT 0.0\n";
  const RunResult r = runModel("gfd_dupuit", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  ASSERT_EQ(r.heads.size(), 16u);
  for (std::size_t n = 0; n < r.heads.size(); ++n) {
    const double x = 10.0 * static_cast<double>(n % 8);
    EXPECT_NEAR(r.heads[n], std::sqrt(400.0 - 300.0 * x / 70.0), 1e-3) << "cell " << n + 1;
  }
  const double q = 5.0 * (400.0 - 100.0) / (2 * 7.0);  // per row
  const auto* right = findRecord(r, "FLOW RIGHT FACE ");
  ASSERT_NE(right, nullptr);
  for (std::size_t n = 0; n < r.heads.size(); ++n) {
    if (n % 8 != 7) EXPECT_NEAR(right->values[n], q, 1e-2 * q) << "cell " << n + 1;
  }
  // A steady run still has its storage entry, with nothing in it.
  EXPECT_EQ(lastBudgetRate(r.listing, "         STORAGE", false), 0.0);
  EXPECT_EQ(lastBudgetRate(r.listing, "         STORAGE", true), 0.0);
  EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", false), 2 * q, 1e-3 * q);
}

// The last cell of the row sits on a bottom of 30, above the constant head of 20 that the
// rest of the row settles to: it dries after the first solve, is reported once, takes the
// head 1.0E30 and no longer counts in the budget.
TEST(GfdRuns, CellAboveTheWaterTableGoesDryAndLeavesTheModel) {
  GridModel m;
  m.flowCode = "GFD";
  m.cols = 5;
  m.iboundRow = {-1, 1, 1, 1, 1};
  m.startRow = {20, 25, 30, 33, 35};
  m.flow = gfdOptions(1, 40, " 1") + "CONSTANT 10.0\nCONSTANT 10.0\n" +
           "CONSTANT 2.0\nCONSTANT 2.0\nINTERNAL 1.0 (FREE) -1\n0 0 0 0 30\n";
  const RunResult r = runModel("gfd_dries", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  const std::string dry =
      "\n0**********NODE   1   1   5 (LAYER,ROW,COL) WENT DRY AT ITERATION =  2  TIME STEP =  1"
      "  STRESS PERIOD =  1\n";
  const std::size_t at = r.listing.find(dry);
  EXPECT_NE(at, std::string::npos) << r.listing;
  EXPECT_EQ(r.listing.find("WENT DRY", at + dry.size()), std::string::npos);
  ASSERT_EQ(r.heads.size(), 5u);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.heads[j], 20.0, 1e-3) << "column " << j + 1;
  EXPECT_EQ(r.heads[4], 1.0e30f);
  EXPECT_NEAR(lastBudgetRate(r.listing, "   CONSTANT HEAD", true), 0.0, 1e-3);
}

TEST(GfdRuns, ConstantHeadFlowsListedCellByCell) {
  GridModel m;
  m.flowCode = "GFD";
  m.cols = 3;
  m.flow = gfdOptions(1, -1, " 0") + "CONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 0.0\n";
  const RunResult r = runModel("gfd_listed", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  EXPECT_NE(
      r.listing.find("\n0   CONSTANT HEAD   PERIOD  1   STEP  1   LAYER  1   ROW   1   COL   1"
                     "   RATE    250.0000    \n"
                     "0   CONSTANT HEAD   PERIOD  1   STEP  1   LAYER  1   ROW   1   COL   3"
                     "   RATE   -250.0000    \n"),
      std::string::npos)
      << r.listing;
  EXPECT_TRUE(r.budget.empty());
}

// The rest of the program with GFD in place of BCF: the conjugate-gradient solver, barriers,
// compact budget records and the link file. The strip of the barrier runs: conductances 10
// between cells, the barrier's face 10 in series with 0.05 x 10, a through-flow of 20 a row.
TEST(GfdRuns, SolverBarriersCompactRecordsAndTheLinkFileWorkWithIt) {
  GridModel m;
  m.flowCode = "GFD";
  m.cols = 6;
  m.rows = 2;
  m.solverCode = "PCG";
  m.solver = i10(30) + i10(50) + i10(1) + "\n   1.0E-06   1.0E-03" + g10(1.0) + i10(0) + i10(0) +
             i10(0) + g10(1.0) + "\n";
  m.ocOptions = "COMPACT BUDGET\n";
  m.link = true;
  m.flow = gfdOptions(1, 40, " 0") + "CONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
  m.packages = {{"HFB", i10(2) + "\n" + i10(2) + "\n" + i10(1) + i10(3) + i10(1) + i10(4) +
                            g10(0.05) + "\n" + i10(2) + i10(3) + i10(2) + i10(4) + g10(0.05) +
                            "\n"}};
  const RunResult r = runModel("gfd_downstream", m);
  ASSERT_EQ(r.status, 0) << r.listing;
  const std::vector<double> expected = {100, 98, 96, 54, 52, 50};
  for (int n = 0; n < 12; ++n) EXPECT_NEAR(r.heads[n], expected[n % 6], 1e-3) << "cell " << n + 1;
  EXPECT_NE(r.listing.find("CALLS TO PCG ROUTINE"), std::string::npos);
  // The constant-head record is a list of its four cells (number and rate pairs).
  const auto* ch = findRecord(r, "   CONSTANT HEAD");
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->values, (std::vector<float>{1, ch->values[1], 6, ch->values[3], 7, ch->values[5],
                                            12, ch->values[7]}));
  EXPECT_NEAR(ch->values[1], 20.0, 1e-3);
  EXPECT_NEAR(ch->values[3], -20.0, 1e-3);
  const auto* right = findRecord(r, "FLOW RIGHT FACE ");
  ASSERT_NE(right, nullptr);
  EXPECT_NEAR(right->values[2], 20.0, 1e-3);
  // The link file holds the flow group of the aquifer flow package.
  const std::string link = testing::fileText(r.dir / "link.bin");
  for (const char* label : {"HEAD", "QXX", "QYY", "CNH"}) {
    EXPECT_NE(link.find(std::string(label) + std::string(16 - std::string(label).size(), ' ')),
              std::string::npos)
        << label;
  }
}

TEST(GfdRuns, ANameFileNamingBothFlowPackagesIsRefused) {
  GridModel m;
  m.flowCode = "GFD";
  m.cols = 3;
  m.flow = gfdOptions(1, 0, " 0");
  m.packages = {{"BCF", optionsLine(1, 0, -999.0f) + " 0\n"}};
  const RunResult r = runModel("gfd_and_bcf", m);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find("\n THE NAME FILE NAMES BOTH THE BCF PACKAGE (UNIT  12) AND THE GFD"
                           " PACKAGE (UNIT  11)\n A MODEL USES ONE AQUIFER FLOW PACKAGE: REMOVE"
                           " ONE OF THEM FROM THE NAME FILE\n"),
            std::string::npos)
      << r.listing;
  EXPECT_EQ(r.listing.find("GFD1 --"), std::string::npos);  // refused before anything is read
}

}  // namespace
}  // namespace aq
