// Whole runs of one transient model that uses most packages at once, the way a user builds
// one: three layers (a convertible water table whose raised cells dry under pumping, a
// confined aquifer with interbeds, a transient-leakage bed and a deeper confined aquifer),
// wells, drains, evapotranspiration, general heads, recharge, barriers, a reservoir, a
// stream, specified heads and specified flows, three stress periods with lists reused, heads,
// drawdowns and budgets printed and saved at every step and the transport link on unit 32.
// Each solver must run it to the same heads with every budget closed; two runs write the
// same bytes; and a unit that names a text file is never written with binary records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

constexpr int kLayers = 3, kRows = 6, kCols = 8;

struct Period {
  double length;
  int steps;
  double multiplier;
};
const Period kPeriods[] = {{100, 4, 1.2}, {200, 5, 1.0}, {100, 3, 1.5}};
constexpr int kSteps = 12;

std::string reach(int layer, int row, int col, int reachNo, double flow, double stage) {
  char line[128];
  std::snprintf(line, sizeof line, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", layer,
                row, col, 1, reachNo, flow, stage, 10.0, stage - 2, stage - 1);
  return line;
}

// Every file of the model by name; the caller may change any before writing them.
std::map<std::string, std::string> combinedModel(const std::string& solverCode) {
  std::map<std::string, std::string> files;
  files["run.nam"] =
      "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nWEL 12 run.wel\nDRN 13 run.drn\n"
      "EVT 15 run.evt\nTLK 16 run.tlk\nGHB 17 run.ghb\nRCH 18 run.rch\n" +
      solverCode +
      " 19 run.solver\nHFB 20 run.hfb\nRES 21 run.res\nOC 22 run.oc\nSTR 23 run.str\n"
      "IBS 24 run.ibs\nCHD 25 run.chd\nFHB 26 run.fhb\nDATA(BINARY) 30 heads.bin\n"
      "DATA(BINARY) 31 ddn.bin\nDATA(BINARY) 32 link.bin\nDATA(BINARY) 40 budget.bin\n"
      "DATA 33 fhb.dat\n";
  auto layerArray = [](auto valueAt) {
    std::string text = "INTERNAL 1 (FREE) 3\n";
    for (int i = 1; i <= kRows; ++i) {
      for (int j = 1; j <= kCols; ++j) {
        text += ' ';
        text += valueAt(i, j);
      }
      text += "\n";
    }
    return text;
  };
  std::string bas = "Combined model\nmany packages at once\n" + i10(kLayers) + i10(kRows) +
                    i10(kCols) + i10(3) + i10(4) + "\n\n" + i10(0) + i10(1) + "\n";
  for (int k = 1; k <= kLayers; ++k) {
    bas += layerArray([k](int, int j) { return k == 1 && j == 1 ? std::string("-1") : "1"; });
  }
  bas += f10(-999) + "\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 100.0\n";
  for (const Period& p : kPeriods) bas += f10(p.length) + i10(p.steps) + f10(p.multiplier) + "\n";
  files["run.bas"] = bas;
  // Layer 1 convertible with wetting; four raised cells (rows 3-4, columns 5-6) dry as the
  // deep well draws the water table down. Layer 2's leakance is replaced by the bed below it.
  const std::string bottoms = layerArray([](int i, int j) {
    const bool raised = (i == 3 || i == 4) && (j == 5 || j == 6);
    return std::to_string(raised ? 98.9 : 80 + (i == 2 && (j == 6 || j == 7) ? 10 : 0) + 0.5 * (j - 1));
  });
  files["run.bcf"] = i10(0) + i10(40) + f10(-888) + i10(1) + f10(1) + i10(1) + i10(0) +
                     "\n 3 0 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                     "CONSTANT 1.0E-4\nCONSTANT 10.0\n" + bottoms +
                     "CONSTANT 0.001\nCONSTANT 0.15\nCONSTANT 110.0\nCONSTANT 2.0\n"
                     "CONSTANT 1.0E-4\nCONSTANT 500.0\nCONSTANT 0.002\n"
                     "CONSTANT 1.0E-4\nCONSTANT 1000.0\n";
  auto cell = [](int k, int i, int j) { return i10(k) + i10(i) + i10(j); };
  files["run.wel"] = i10(5) + i10(40) + "\n" + i10(2) + "\n" + cell(1, 3, 4) + f10(-300) + "\n" +
                     cell(3, 4, 6) + f10(-2500) + "\n" + i10(-1) + "\n" + i10(3) + "\n" +
                     cell(1, 3, 4) + f10(-200) + "\n" + cell(3, 4, 6) + f10(-100) + "\n" +
                     cell(2, 5, 3) + f10(150) + "\n";
  files["run.drn"] = i10(4) + i10(40) + "\n" + i10(2) + "\n" + cell(1, 2, 6) + f10(96) + f10(50) +
                     "\n" + cell(1, 2, 7) + f10(96.5) + f10(50) + "\n" + i10(-1) + "\n" + i10(-1) + "\n";
  files["run.evt"] = i10(1) + i10(40) + "\n" + i10(0) + i10(0) + i10(0) +
                     "\nCONSTANT 101.0\nCONSTANT 5.0E-4\nCONSTANT 8.0\n" + i10(-1) + i10(-1) +
                     i10(-1) + "\n" + i10(-1) + i10(0) + i10(-1) + "\nCONSTANT 1.0E-4\n";
  files["run.tlk"] = i10(1) + i10(40) + i10(3) + i10(0) + i10(0) +
                     "\n 2\nCONSTANT 0.01\nCONSTANT 5.0\nCONSTANT 1.0E-5\n";
  std::string ghb = i10(6) + i10(40) + "\n" + i10(kRows) + "\n";
  for (int i = 1; i <= kRows; ++i) ghb += cell(3, i, kCols) + f10(95) + f10(200) + "\n";
  files["run.ghb"] = ghb + i10(-1) + "\n" + i10(-1) + "\n";
  files["run.rch"] = i10(3) + i10(40) + "\n" + i10(0) + "\nCONSTANT 0.002\n" + i10(-1) + "\n" +
                     i10(0) + "\nCONSTANT 0.0005\n";
  if (solverCode == "SIP") {
    files["run.solver"] = i10(200) + i10(5) + "\n" + f10(1) + "   1.0E-06" + i10(1) + f10(0) + i10(1) + "\n";
  } else if (solverCode == "PCG") {
    files["run.solver"] = i10(200) + i10(40) + i10(1) + "\n   1.0E-06   1.0E-03" + f10(1) + i10(0) +
                          i10(0) + i10(1) + f10(1) + "\n";
  } else if (solverCode == "SOR") {
    files["run.solver"] = i10(2000) + "\n" + f10(1) + "   1.0E-06" + i10(0) + "\n";
  } else {
    // The drying cells renumber the equations and widen the reduced band by one beyond the
    // default capacity, so the capacity is given.
    files["run.solver"] = "200 0 0 30\n3 0 1.0 1e-6 0\n";
  }
  files["run.hfb"] = i10(4) + "\n" + i10(2) + "\n" + i10(3) + i10(2) + i10(3) + i10(3) + f10(0.01) +
                     "\n" + i10(4) + i10(2) + i10(4) + i10(3) + f10(0.01) + "\n" + i10(0) + "\n" +
                     i10(2) + "\n" + i10(2) + i10(5) + i10(2) + i10(6) + f10(0.5) + "\n" + i10(3) +
                     i10(6) + i10(3) + i10(5) + f10(0.5) + "\n";
  files["run.res"] = i10(1) + i10(40) + i10(3) + i10(1) + i10(5) + "\n" +
                     layerArray([](int i, int j) {
                       return std::string(i >= 5 && (j == 2 || j == 3) ? "1" : "0");
                     }) +
                     "CONSTANT 99.0\nCONSTANT 0.1\nCONSTANT 1.0\n" + f10(98) + f10(101) + "\n" +
                     f10(101) + f10(101) + "\n" + f10(101) + f10(99) + "\n";
  files["run.str"] = i10(5) + i10(1) + i10(0) + i10(0) + i10(0) + f10(0) + i10(40) + i10(0) +
                     "\n" + i10(3) + i10(0) + i10(0) + "\n" + reach(1, 3, 4, 1, 50, 99) +
                     reach(1, 3, 5, 2, 0, 98.8) + reach(1, 3, 6, 3, 0, 98.6) + i10(-1) + i10(0) +
                     i10(0) + "\n" + i10(-1) + i10(0) + i10(0) + "\n";
  files["run.ibs"] = i10(40) + i10(0) +
                     "\n 0 1 0\nCONSTANT 99.5\nCONSTANT 1.0E-5\nCONSTANT 1.0E-3\nCONSTANT 0.0\n";
  files["run.chd"] = i10(2) + "\n" + i10(1) + "\n" + cell(2, 6, 8) + f10(100) + f10(97) + "\n" +
                     i10(-1) + "\n" + i10(1) + "\n" + cell(2, 6, 8) + f10(97) + f10(98) + "\n";
  files["run.fhb"] = "3 1 1 0 40 0 0\n33 1.0 1\n33 1.0 1\n33 1.0 1\n";
  files["fhb.dat"] = "0 150 400\n3 2 2 0 -100 -300 -50\n3 1 8 0 99 98 97\n";
  std::string oc = "HEAD PRINT FORMAT 12\nDRAWDOWN PRINT FORMAT 12\nHEAD SAVE UNIT 30\n"
                   "DRAWDOWN SAVE UNIT 31\n";
  for (int p = 0; p < 3; ++p) {
    for (int s = 1; s <= kPeriods[p].steps; ++s) {
      oc += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) +
            "\n  PRINT HEAD\n  PRINT DRAWDOWN\n  SAVE HEAD\n  SAVE DRAWDOWN\n  PRINT BUDGET\n"
            "  SAVE BUDGET\n";
    }
  }
  files["run.oc"] = oc;
  return files;
}

struct CombinedRun {
  ProgramRun program;
  std::string listing;

  CombinedRun(const std::string& name, const std::map<std::string, std::string>& files) : program(name) {
    for (const auto& [file, text] : files) program.write(file, text);
    program.run("run.nam");
    listing = program.read("run.lst");
  }
};

// Each key's first appearance lies after the one before it.
void expectInOrder(const std::string& text, std::size_t from, const std::vector<std::string>& keys) {
  std::size_t at = from;
  for (const std::string& key : keys) {
    const std::size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << "\"" << key << "\" missing or out of order";
    at = next + key.size();
  }
}

TEST(CombinedRuns, EverySolverRunsTheWholeModelToTheSameHeadsWithClosedBudgets) {
  std::vector<float> reference;
  for (const char* solver : {"SIP", "PCG", "SOR", "DE4"}) {
    SCOPED_TRACE(solver);
    CombinedRun run(std::string("combined_") + solver, combinedModel(solver));
    ASSERT_EQ(run.program.status, 0) << run.listing.substr(run.listing.size() - 2000);
    // The packages announce themselves in their allocation order.
    expectInOrder(run.listing, 0,
                  {"BAS5 --", "BCF5 --", "WEL5 --", "DRN5 --", "EVT5 --", "TLK1--", "GHB5 --",
                   "RCH5 --", "HFB1 --", "RES1 --", "STRM --", "IBS1 --", "CHD1 --", "FHB1 --"});
    // The budget rows follow the order of the budget stages, in and out alike.
    const std::vector<std::size_t> tables = testing::budgetTables(run.listing);
    ASSERT_EQ(tables.size(), static_cast<std::size_t>(kSteps));
    const std::vector<std::string> rows = {
        "C.B. STORAGE =", "C.H. LEAKAGE =", " STORAGE =", "CONSTANT HEAD =", "WELLS =",
        "DRAINS =", " ET =", "HEAD DEP BOUNDS =", "RECHARGE =", "RESERV. LEAKAGE =",
        "STREAM LEAKAGE =", "INTERBED STORAGE =", "SPECIFIED FLOWS ="};
    std::vector<std::string> in = rows, out = rows;
    in.push_back("OUT:");
    out.push_back("TOTAL OUT =");
    expectInOrder(run.listing, tables.back(), in);
    expectInOrder(run.listing, run.listing.find("OUT:", tables.back()), out);
    const std::vector<double> d = testing::discrepancies(run.listing);
    ASSERT_EQ(d.size(), 2u * kSteps);
    for (double v : d) EXPECT_LE(std::fabs(v), 0.01);
    EXPECT_NE(run.listing.find("DRY(  3,  5)"), std::string::npos) << "no cell dried";
    // The reservoir floods in the second period, and its water enters the aquifer.
    EXPECT_GT(testing::budgetRateAt(run.listing, tables[6], "RESERV. LEAKAGE", false), 0.0);
    // Every step's heads of every layer were saved, dry cells at the dry head.
    const auto records = testing::savedHeadRecords((run.program.dir / "heads.bin").string(), kRows * kCols);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kSteps * kLayers));
    std::vector<float> heads;
    for (const auto& r : records) heads.insert(heads.end(), r.begin(), r.end());
    if (reference.empty()) {
      reference = heads;
      continue;
    }
    for (std::size_t n = 0; n < heads.size(); ++n) {
      ASSERT_NEAR(heads[n], reference[n], 1e-4) << "value " << n;
    }
  }
}

TEST(CombinedRuns, TwoRunsWriteTheSameBytes) {
  CombinedRun first("combined_repeat_1", combinedModel("PCG"));
  CombinedRun second("combined_repeat_2", combinedModel("PCG"));
  ASSERT_EQ(first.program.status, 0);
  for (const char* file : {"run.lst", "heads.bin", "ddn.bin", "link.bin", "budget.bin", ".stdout"}) {
    SCOPED_TRACE(file);
    const std::string a = first.program.read(file);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == second.program.read(file));
  }
}

// Unit 32 is an ordinary unit when the model does not ask for a link file: a package's input
// or the listing on it must be left as the user wrote it, without binary link records.
TEST(CombinedRuns, LinkUnitHoldingATextFileIsLeftAlone) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
  } cases[] = {{"wells_input", "WEL 12 run.wel", "WEL 32 run.wel"},
               {"listing", "LIST 6 run.lst", "LIST 32 run.lst"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = combinedModel("PCG");
    std::string& nam = files["run.nam"];
    nam.erase(nam.find("DATA(BINARY) 32 link.bin\n"), 25);
    nam.replace(nam.find(c.from), std::string(c.from).size(), c.to);
    CombinedRun run(std::string("combined_unit32_") + c.name, files);
    EXPECT_EQ(run.program.status, 0) << run.listing.substr(run.listing.size() - 1000);
    EXPECT_EQ(run.program.read("run.wel"), files["run.wel"]);
    EXPECT_EQ(run.listing.find("HEADS AND FLOW TERMS SAVED ON UNIT"), std::string::npos);
    EXPECT_EQ(run.listing.find('\0'), std::string::npos);
  }
}

// A cell-by-cell unit that names a text file stops the run at the first save, naming the
// budget, the unit and the file, and leaves the file as it was.
TEST(CombinedRuns, BudgetUnitNamingATextFileIsRefused) {
  struct Case {
    int unit;
    const char* file;
  } cases[] = {{12, "run.wel"}, {1, "run.bas"}, {33, "fhb.dat"}, {6, "run.lst"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto files = combinedModel("PCG");
    files["run.wel"].replace(0, 20, i10(5) + i10(c.unit));
    CombinedRun run("combined_budget_on_text_" + std::to_string(c.unit), files);
    EXPECT_EQ(run.program.status, 1);
    const std::string message = " CANNOT SAVE \"           WELLS\" ON UNIT " + std::to_string(c.unit) +
                                " (" + c.file + "): THE NAME FILE OPENS IT FOR FORMATTED RECORDS";
    EXPECT_NE(run.listing.find(message), std::string::npos) << run.listing.substr(run.listing.size() - 600);
    if (c.unit != 6) {
      EXPECT_EQ(run.program.read(c.file), files[c.file]);
    }
    EXPECT_EQ(run.listing.find('\0'), std::string::npos);
  }
}

// A formatted head or drawdown save on the unit of a package's input would write over the
// records still to be read: it is refused before the first step, and the input is kept.
TEST(CombinedRuns, FormattedSaveOnAPackageInputIsRefused) {
  struct Case {
    const char* settings;
    const char* file;
    const char* message;
  } cases[] = {
      {"HEAD SAVE UNIT 12\nHEAD SAVE FORMAT (8F10.3)\n", "run.wel",
       " HEADS ARE SAVED ON UNIT  12, BUT FILE run.wel IS THE INPUT OF THE WEL PACKAGE IN THE NAME FILE\n"},
      {"DRAWDOWN SAVE UNIT 1\nDRAWDOWN SAVE FORMAT (8F10.3)\n", "run.bas",
       " DRAWDOWNS ARE SAVED ON UNIT   1, BUT FILE run.bas IS THE INPUT OF THE BAS PACKAGE IN THE NAME FILE\n"},
      {"HEAD SAVE UNIT 22\nHEAD SAVE FORMAT (8F10.3)\n", "run.oc",
       " HEADS ARE SAVED ON UNIT  22, BUT FILE run.oc IS THE INPUT OF THE OC PACKAGE IN THE NAME FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    auto files = combinedModel("PCG");
    files["run.oc"].insert(files["run.oc"].find("PERIOD"), c.settings);
    CombinedRun run(std::string("combined_formatted_save_") + (c.file + 4), files);
    EXPECT_EQ(run.program.status, 1);
    EXPECT_NE(run.listing.find(c.message), std::string::npos) << run.listing.substr(run.listing.size() - 600);
    EXPECT_EQ(run.program.read(c.file), files[c.file]);
    EXPECT_EQ(run.listing.find("STRESS PERIOD NO.    1"), std::string::npos);
  }
}

// A cell-by-cell unit that the name file does not name stops the run at the first save, and
// the message says which budget asked for it.
TEST(CombinedRuns, BudgetUnitWithoutAFileIsNamedWithItsBudget) {
  struct Case {
    const char* file;
    std::string firstFields;  // replace the start of the file's first line
    const char* label;
  } cases[] = {
      {"run.bcf", i10(0) + i10(41), "         STORAGE"},
      {"run.wel", i10(5) + i10(41), "           WELLS"},
      {"run.rch", i10(3) + i10(41), "        RECHARGE"},
      {"run.res", i10(1) + i10(41), " RESERV. LEAKAGE"},
      {"run.str", i10(5) + i10(1) + i10(0) + i10(0) + i10(0) + f10(0) + i10(41), "  STREAM LEAKAGE"},
      {"run.ibs", i10(41), "INTERBED STORAGE"},
      {"run.fhb", "3 1 1 0 41 0 0", " SPECIFIED FLOWS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto files = combinedModel("PCG");
    files[c.file].replace(0, c.firstFields.size(), c.firstFields);
    CombinedRun run(std::string("combined_budget_unit_") + (c.file + 4), files);
    EXPECT_EQ(run.program.status, 1);
    const std::string message = " CANNOT SAVE \"" + std::string(c.label) +
                                "\" ON UNIT 41: NO FILE IS OPEN ON THAT UNIT; NAME A DATA(BINARY)"
                                " FILE FOR IT IN THE NAME FILE\n";
    EXPECT_NE(run.listing.find(message), std::string::npos) << run.listing.substr(run.listing.size() - 600);
  }
}

// Conjugate gradients keep records of every inner iteration of every outer iteration; counts
// whose product passes any integer type must still stop the run after allocation, with the
// accounting lines of every package, and not as a pool that seems to fit.
TEST(CombinedRuns, IterationCountsBeyondThePoolStopAfterAllocation) {
  auto files = combinedModel("PCG");
  files["run.solver"].replace(0, 30, i10(2000000000) + i10(2000000000) + i10(1));
  CombinedRun run("combined_pcg_records", files);
  EXPECT_EQ(run.program.status, 1);
  EXPECT_NE(run.listing.find("      19 ELEMENTS IN X ARRAY ARE USED BY FHB1\n"), std::string::npos);
  EXPECT_NE(run.listing.rfind("***X ARRAY MUST BE DIMENSIONED LARGER***"), std::string::npos);
  EXPECT_EQ(run.listing.find("Errors occur while allocating memory"), std::string::npos);
  EXPECT_EQ(run.listing.find("STRESS PERIOD NO.    1"), std::string::npos);
}

}  // namespace
}  // namespace aq
