#pragma once
// A whole run on a grid of layers x rows x cols held between two constant-head columns: the
// BAS, SIP and OC files come from the fields below, the aquifer flow package's file (BCF or
// GFD) and any further packages from the caller. Heads are saved and budgets printed and
// saved at every step; the run's listing, last saved heads and budget records are read back.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/budget_records.h"
#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"

namespace aq::testing {

// Column 1 is held at `leftHead`, the last column at `rightHead` in every row and layer;
// heads start at `startHead`.
struct GridModel {
  int layers = 1, rows = 1, cols = 1;
  double leftHead = 100, rightHead = 50, startHead = 75;
  struct Period {
    double length;
    int steps;
    double multiplier;
  };
  std::vector<Period> periods = {{1.0, 1, 1.0}};
  std::string flowCode = "BCF";  // the aquifer flow package, read from unit 11
  std::string flow;              // its input
  // Further packages (code and input), read from units 12, 13, ...
  std::vector<std::pair<std::string, std::string>> packages;
  std::vector<int> iboundRow;    // when given, the boundary codes of every row instead
  std::vector<double> startRow;  // when given, the starting heads of every row instead
  // When given, the boundary codes and starting heads of every layer, row by row, instead.
  std::vector<int> iboundLayer;
  std::vector<double> startLayer;
  std::string ocBudget = "  PRINT BUDGET\n  SAVE BUDGET\n";  // budget output of every step
  std::string ocOptions;  // output-control lines after the head save unit
  std::string solverCode = "SIP";
  std::string solver;  // its input; empty: SIP to a closure of 1e-5
  bool link = false;   // write the transport link file, link.bin on unit 32

  // The boundary codes of one layer, one line per row.
  std::string boundaryCodes() const {
    std::vector<int> codes = iboundLayer;
    if (codes.empty()) {
      for (int n = 0; n < rows * cols; ++n) {
        const int j = n % cols + 1;
        codes.push_back(iboundRow.empty() ? (j == 1 || j == cols ? -1 : 1) : iboundRow[j - 1]);
      }
    }
    std::string text;
    for (std::size_t n = 0; n < codes.size(); ++n) {
      text += " " + std::to_string(codes[n]) + ((n + 1) % cols == 0 ? "\n" : "");
    }
    return text;
  }

  // The starting heads of one layer, one line per row.
  std::string startingHeads() const {
    std::vector<double> heads(cols, startHead);
    heads.front() = leftHead;
    heads.back() = rightHead;
    if (!startRow.empty()) heads = startRow;
    std::string text;
    for (int i = 0; i < rows; ++i) {
      if (!startLayer.empty()) {
        heads.assign(startLayer.begin() + i * cols, startLayer.begin() + (i + 1) * cols);
      }
      text += freeValues(heads);
    }
    return text;
  }

  std::string repeatedLayer(const std::string& layerText) const {
    std::string text;
    for (int k = 1; k <= layers; ++k) text += layerText;
    return text;
  }

  void write(ProgramRun& run) const {
    std::string names = "LIST 6 run.lst\nBAS 1 run.bas\n" + flowCode + " 11 run.flow\n";
    for (std::size_t p = 0; p < packages.size(); ++p) {
      const std::string file = "run.pkg" + std::to_string(p + 1);
      names += packages[p].first + " " + std::to_string(12 + p) + " " + file + "\n";
      run.write(file, packages[p].second);
    }
    if (link) names += "DATA(BINARY) 32 link.bin\n";
    run.write("run.nam", names + solverCode +
                             " 19 run.solver\nOC 22 run.oc\n"
                             "DATA(BINARY) 30 heads.bin\nDATA(BINARY) 40 budget.bin\n");
    std::string bas = "Aquifer flow test\nknown answer\n" + i10(layers) + i10(rows) + i10(cols) +
                      i10(static_cast<int>(periods.size())) + i10(4) + "\n\n" + i10(1) + i10(0) +
                      "\n";
    bas += repeatedLayer("INTERNAL 1 (FREE) -1\n" + boundaryCodes()) + g10(-999.0) + "\n" +
           repeatedLayer("INTERNAL 1.0 (FREE) -1\n" + startingHeads());
    for (const Period& p : periods) bas += g10(p.length) + i10(p.steps) + g10(p.multiplier) + "\n";
    run.write("run.bas", bas);
    run.write("run.flow", flow);
    const std::string sip = i10(2000) + i10(5) + "\n" + g10(1.0) + "   1.0E-05" + i10(1) +
                            g10(0.0) + i10(1000) + "\n";
    run.write("run.solver", solver.empty() ? sip : solver);
    std::string oc = "HEAD SAVE UNIT 30\n" + ocOptions;
    for (std::size_t p = 0; p < periods.size(); ++p) {
      for (int s = 1; s <= periods[p].steps; ++s) {
        oc += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) + "\n  SAVE HEAD\n" +
              ocBudget;
      }
    }
    run.write("run.oc", oc);
  }
};

struct RunResult {
  std::filesystem::path dir;  // where the run wrote its files
  int status = -1;
  std::string listing;
  std::vector<float> heads;  // of the last saved step, every layer
  std::vector<BudgetRecord> budget;
};

// Runs the model in a scratch directory of its own, named `name`.
inline RunResult runModel(const std::string& name, const GridModel& model) {
  ProgramRun run(name);
  model.write(run);
  RunResult r;
  r.dir = run.dir;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  const std::size_t perLayer = static_cast<std::size_t>(model.rows) * model.cols;
  if (r.status == 0) {
    r.heads = lastSavedHeads((run.dir / "heads.bin").string(), model.layers, perLayer);
    const auto budgetFile = run.dir / "budget.bin";
    if (std::filesystem::file_size(budgetFile) > 0) {
      r.budget = readBudgetRecords(budgetFile.string(), perLayer * model.layers);
    }
  }
  return r;
}

// The first budget record of that label; null when there is none.
inline const BudgetRecord* findRecord(const RunResult& r, const std::string& label) {
  for (const auto& rec : r.budget) {
    if (rec.label == label) return &rec;
  }
  return nullptr;
}

}  // namespace aq::testing
