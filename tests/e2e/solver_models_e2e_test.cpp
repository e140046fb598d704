// A handful of small aquifers, steady and transient, confined and convertible, with inactive
// and constant-head cells, a one-row section and a one-layer grid, each run whole with every
// solver: the heads agree within what the closure criteria allow, and every budget of every
// step closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"
#include "e2e/run_output.h"
#include "flow/bcf_options.h"

namespace aq {
namespace {

using aq::testing::discrepancies;
using aq::testing::freeValues;
using aq::testing::g10;
using aq::testing::i10;
using aq::testing::lastSavedHeads;
using aq::testing::optionsLine;
using aq::testing::ProgramRun;

struct Period {
  double length;
  int steps;
  double multiplier;
};

struct Well {
  int layer, row, col;
  double rate;
};

// A rectangular aquifer: column 1 of every layer held at `westHead`; optionally the last
// column at `eastHead`; the last cell of the bottom layer inactive when `inactiveCorner`.
// Layer types follow the block-centred flow codes (0 confined, 1 water table, 3 convertible).
struct Aquifer {
  const char* name;
  int layers, rows, cols;
  // Needs one entry per layer, as bcf() looks up types[k - 1] for each of them.
  std::vector<int> types;
  std::vector<Period> periods;  // one steady period when empty
  std::vector<Well> wells;
  bool inactiveCorner = false;
  bool eastBoundary = false;
  double westHead = 100, eastHead = 90, startHead = 100;
  bool linear = true;  // confined throughout: the matrix does not depend on the heads

  bool steady() const { return periods.empty(); }

  // Transmissivity (or conductivity) varying over an order of magnitude across the layer.
  std::string conductivityArray(int layer, double scale) const {
    std::string out = "INTERNAL 1.0 (FREE) -1\n";
    for (int i = 1; i <= rows; ++i) {
      std::vector<double> row;
      for (int j = 1; j <= cols; ++j) {
        // The exponential runs from about 0.33 to 3.0, so the values stay positive: 13 to 120 for
        // a scale of 40.
        row.push_back(scale * std::exp(1.1 * std::sin(0.9 * j + 1.7 * i + 2.3 * layer)));
      }
      out += freeValues(row);
    }
    return out;
  }

  std::string bas() const {
    // A steady aquifer lists no periods and gets one with a single step here; oc() and
    // budgetCount() must assume the same single step.
    const std::vector<Period> ps = steady() ? std::vector<Period>{{1.0, 1, 1.0}} : periods;
    std::string out = std::string(name) + "\nsolver comparison\n" + i10(layers) + i10(rows) +
                      i10(cols) + i10(static_cast<int>(ps.size())) + i10(4) + "\n\n" + i10(1) +
                      i10(0) + "\n";
    for (int k = 1; k <= layers; ++k) {
      out += "INTERNAL 1 (FREE) -1\n";
      for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= cols; ++j) {
          int code = 1;
          if (j == 1 || (eastBoundary && j == cols)) code = -1;
          // Tested last, so the corner is inactive even when the east column is held.
          if (inactiveCorner && k == layers && i == rows && j == cols) code = 0;
          out += " " + std::to_string(code);
        }
        out += "\n";
      }
    }
    out += g10(-999.0) + "\n";
    for (int k = 1; k <= layers; ++k) {
      out += "INTERNAL 1.0 (FREE) -1\n";
      for (int i = 1; i <= rows; ++i) {
        std::vector<double> row(cols, startHead);
        // A constant-head cell keeps its starting head, so the boundary values enter the model
        // here.
        row.front() = westHead;
        if (eastBoundary) row.back() = eastHead;
        out += freeValues(row);
      }
    }
    for (const Period& p : ps) out += g10(p.length) + i10(p.steps) + g10(p.multiplier) + "\n";
    return out;
  }

  std::string bcf() const {
    std::string out = optionsLine(steady() ? 1 : 0, 0, -999.0f);
    // Each type takes two characters, so types 3 and 0 become " 3 0".
    for (int t : types) out += (t < 10 ? " " : "") + std::to_string(t);
    out += "\nCONSTANT 1.0\nCONSTANT 50.0\nCONSTANT 50.0\n";
    // Within a layer the arrays must stand in the order they are read: storage, transmissivity or
    // conductivity with bottom, link to the layer below, second storage, top. One array too many
    // or too few would shift those after it.
    for (int k = 1; k <= layers; ++k) {
      const int type = types[k - 1];
      if (!steady()) out += "CONSTANT 0.0002\n";
      if (type == 0 || type == 2) {
        out += conductivityArray(k, 40.0);
      } else {
        // With a head of 100 over the bottom at 50, conductivities around 1 give transmissivities
        // around 50, close to the scale of 40 used for the fixed layers.
        out += conductivityArray(k, 1.0) + "CONSTANT 50.0\n";  // conductivity, bottom
      }
      if (k < layers) out += "CONSTANT 0.002\n";
      if (!steady() && (type == 2 || type == 3)) out += "CONSTANT 0.15\n";
      if (type == 2 || type == 3) out += "CONSTANT 95.0\n";
    }
    return out;
  }

  std::string wel() const {
    std::string out = i10(static_cast<int>(wells.size())) + i10(0) + "\n";
    const std::size_t count = steady() ? 1 : periods.size();
    for (std::size_t p = 0; p < count; ++p) {
      if (p > 0) {
        // A count of -1 repeats the wells of the period before, so the list itself is written only
        // for the first period.
        out += i10(-1) + "\n";
        continue;
      }
      out += i10(static_cast<int>(wells.size())) + "\n";
      for (const Well& w : wells) out += i10(w.layer) + i10(w.row) + i10(w.col) + g10(w.rate) + "\n";
    }
    return out;
  }

  std::string oc() const {
    const std::vector<Period> ps = steady() ? std::vector<Period>{{1.0, 1, 1.0}} : periods;
    std::string out = "HEAD SAVE UNIT 30\n";
    for (std::size_t p = 0; p < ps.size(); ++p) {
      // Each step saves its heads and lastSavedHeads keeps the latest, so solvers are compared at
      // the end of the run, while the budgets are checked for each step.
      for (int s = 1; s <= ps[p].steps; ++s) {
        out += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) +
               "\n  SAVE HEAD\n  PRINT BUDGET\n";
      }
    }
    return out;
  }

  // Rests on oc() asking for a budget at each step: transient_confined has 3 + 2 steps and so 10
  // discrepancies, a steady run has 2.
  int budgetCount() const {
    int steps = 0;
    for (const Period& p : periods) steps += p.steps;
    return 2 * (steady() ? 1 : steps);  // cumulative and step discrepancy per step
  }
};

struct Solver {
  const char* name;
  const char* code;
  std::string input;
  bool linearOnly = false;  // keeps its factorization: only for a matrix that stays the same
};

struct ModelRun {
  int status = -1;
  std::string listing;
  std::vector<float> heads;
};

ModelRun runWith(const Aquifer& a, const Solver& s) {
  ProgramRun run(std::string("models_") + a.name + "_" + s.name);
  run.write("run.nam", std::string("LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nWEL 12 run.wel\n") +
                           s.code + " 19 run.slv\nOC 22 run.oc\nDATA(BINARY) 30 heads.bin\n");
  run.write("run.bas", a.bas());
  run.write("run.bcf", a.bcf());
  run.write("run.wel", a.wel());
  run.write("run.slv", s.input);
  run.write("run.oc", a.oc());
  ModelRun r;
  r.status = run.run("run.nam");
  r.listing = run.read("run.lst");
  if (r.status == 0) {
    r.heads = lastSavedHeads((run.dir / "heads.bin").string(), a.layers,
                             static_cast<std::size_t>(a.rows) * a.cols, NAN);
  }
  return r;
}

TEST(SolverModels, EverySolverGivesTheSameHeadsAndClosesEveryBudget) {
  // After the wells come, by position, inactiveCorner, eastBoundary, westHead, eastHead, startHead
  // and linear. convertible_transient starts at 100, above the layer top of 95, beside a west
  // column held at 80, so its layer 1 has both confined and water-table cells.
  const std::vector<Aquifer> aquifers = {
      {"steady_confined", 3, 6, 8, {0, 0, 0}, {}, {{2, 3, 6, -400.0}, {3, 5, 4, -150.0}}, true},
      {"transient_confined",
       2, 5, 7, {0, 0}, {{10.0, 3, 1.5}, {8.0, 2, 1.0}}, {{2, 3, 5, -300.0}}, true},
      {"convertible_transient",
       2, 4, 6, {3, 0}, {{20.0, 4, 1.3}, {10.0, 2, 1.0}}, {{2, 2, 4, -900.0}}, false,
       false, 80, 90, 100, false},
      {"one_row_section", 3, 1, 10, {0, 0, 0}, {}, {{3, 1, 6, -60.0}}, false, true},
      {"one_layer_water_table", 1, 6, 6, {1}, {}, {{1, 4, 4, -8.0}}, false, true, 100, 98, 99,
       false},
  };
  // The last two run only on the three linear aquifers, which makes 3 x 6 + 2 x 4 = 26 runs. sip
  // comes first and so supplies the reference heads.
  const std::vector<Solver> solvers = {
      {"sip", "SIP", i10(1000) + i10(5) + "\n" + g10(1.0) + "   1.0E-05" + i10(1) + g10(0.0) +
                         i10(0) + "\n"},
      {"pcg", "PCG", i10(50) + i10(40) + i10(1) + "\n   1.0E-05   1.0E-03" + g10(1.0) + i10(0) +
                         i10(0) + i10(2) + g10(1.0) + "\n"},
      {"sor", "SOR", i10(2000) + "\n" + g10(1.0) + "   1.0E-05" + i10(0) + "\n"},
      {"de4_external", "DE4", "100 0 0 0\n3 0 1.0 1e-5 0\n"},
      {"de4_internal_kept_factor", "DE4", "10 0 0 0\n1 0 1.0 1e-5 0\n", true},
      {"de4_no_iteration", "DE4", "1 0 0 0\n2 0 1.0 1e-5 0\n", true},
  };
  for (const Aquifer& a : aquifers) {
    SCOPED_TRACE(a.name);
    std::vector<float> reference;
    for (const Solver& s : solvers) {
      // In layers of type 1 or 3 the conductances follow the saturated thickness, so a
      // factorization kept from earlier heads would no longer fit the matrix.
      if (s.linearOnly && !a.linear) continue;
      SCOPED_TRACE(s.name);
      const ModelRun r = runWith(a, s);
      ASSERT_EQ(r.status, 0) << r.listing;
      const std::vector<double> d = discrepancies(r.listing);
      // Without this count a missing budget table would go unnoticed, as the loop below only sees
      // what was printed.
      EXPECT_EQ(d.size(), static_cast<std::size_t>(a.budgetCount()));
      for (double v : d) EXPECT_LE(std::fabs(v), 0.01);
      if (reference.empty()) {
        reference = r.heads;
        continue;
      }
      ASSERT_EQ(r.heads.size(), reference.size());
      for (std::size_t n = 0; n < r.heads.size(); ++n) {
        if (std::isnan(reference[n])) continue;
        // A hundred times the closure of 1E-05 given to each solver: a last head change below the
        // closure does not mean that the remaining error is as small.
        EXPECT_NEAR(r.heads[n], reference[n], 1e-3) << "cell " << n;
      }
    }
  }
}

}  // namespace
}  // namespace aq
