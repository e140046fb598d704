/*
 * Turns heads and conductances into flows between cells, writes them to the cell-by-cell budget
 * file or the listing, and adds the constant-head rates to the run's budget. budgetModes chooses
 * the record form; constantHeadBudget and faceFlowBudget then each run a BudgetPass over the grid.
 * Each stage of a pass clears BUFF, fills it and, for a whole-grid record, writes it before the
 * next stage reuses it. Vertical flows see the lower cell's head raised to its top where
 * verticalFlowCorrection does the same.
 */
#include "flow/flow_budget.h"

#include <algorithm>

#include "io/budget_file.h"
#include "io/layout.h"

namespace aq {

namespace {

struct BudgetPass {
  Sim& sim;
  const LayerTable& layers;
  const FlowBudgetRules& rules;
  int nc, nr, nl;
  std::size_t nrc;
  std::span<const std::int32_t> ibound;
  std::span<const double> head;
  std::span<float> buff;

  BudgetPass(Sim& s, const LayerTable& l, const FlowBudgetRules& r)
      : sim(s),
        layers(l),
        rules(r),
        nc(s.numCols),
        nr(s.numRows),
        nl(s.numLayers),
        nrc(static_cast<std::size_t>(s.numCols) * s.numRows),
        ibound(s.view(s.arrays.IBOUND)),
        head(s.view(s.arrays.headNew)),
        buff(s.view(s.arrays.BUFF)) {}

  UnitFile* listing() { return sim.listUnit > 0 ? &sim.list() : nullptr; }

  // The head below the face under cell c of layer k, as the flow through that face sees it.
  double headBelow(int k, std::size_t c) const {
    // Dropping the offset of layer k gives the in-layer index, which the cell below shares: with
    // 40 cells a layer, cell 45 of layer 2 has index 5 and lies above cell 85. k must not be the
    // last layer.
    return headSeenFromAbove(sim, layers, k + 1, c - (k - 1) * nrc, head[c + nrc]);
  }

  // The list header carries this count ahead of the items, so it must use the same test, ibound <
  // 0, as the loop in constantHead.
  int constantHeadCount() const {
    return static_cast<int>(
        std::count_if(ibound.begin(), ibound.end(), [](std::int32_t b) { return b < 0; }));
  }

  void listCell(bool& headerPrinted, int k, int i, int j, float rate) {
    if (rules.listLineEach) {
      const std::string_view l = kConstantHeadLabel;
      writeLayout(sim.list(),
                  "('0',4A4,'   PERIOD',I3,'   STEP',I3,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
                  "'   RATE ',G15.7)",
                  l.substr(0, 4), l.substr(4, 4), l.substr(8, 4), l.substr(12, 4), sim.periodIndex,
                  sim.stepIndex, k, i, j, rate);
      return;
    }
    if (!headerPrinted) {
      writeLayout(sim.list(), "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", kConstantHeadLabel,
                  sim.periodIndex, sim.stepIndex);
      headerPrinted = true;
    }
    writeLayout(sim.list(), "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)", k, i, j,
                rate);
  }

  void constantHead(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto right = sim.view(sim.arrays.condRight);
    auto front = sim.view(sim.arrays.condFront);
    auto lower = sim.view(sim.arrays.condLower);
    // The list form's file, looked up once for the header and every cell's item.
    UnitFile* listFile =
        mode == 2 ? &budgetFile(sim.units, rules.cbcUnit, kConstantHeadLabel) : nullptr;
    if (mode == 2) {
      writeBudgetListHeader(sim.stepIndex, sim.periodIndex, kConstantHeadLabel, *listFile, nc, nr,
                            nl, constantHeadCount(), listing(), sim.DELT, sim.periodTime,
                            sim.totalTime);
    }
    RateSums sums{.single = rules.singleSums};
    bool headerPrinted = false;
    // Flow from constant-head cell c through one face into neighbour m; zero when the
    // neighbour is inactive or, unless asked for, itself a constant-head cell.
    auto face = [&](std::size_t m, float cond, double hFrom, double hTo) {
      if (ibound[m] == 0 || (!rules.chToCh && ibound[m] < 0)) return 0.0f;
      const auto x = static_cast<float>((hFrom - hTo) * cond);
      // Faces are summed one by one, not netted per cell: flows of 5 out of the cell and 3 into it
      // add 5 to the rate in and 3 to the rate out, while BUFF gets 2.
      sums.add(x);
      return x;
    };
    for (int k = 1; k <= nl; ++k) {
      for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
          const std::size_t c = sim.cellIndex(j, i, k);
          if (ibound[c] >= 0) continue;
          const double h = head[c];
          // Faces 1 to 6 are left, right, back, front, up and down; entry 0 is unused, and a face
          // on the grid edge stays 0.
          float x[7] = {};
          // A face's conductance is stored with the cell of lower index, hence right[c - 1] here
          // and right[c] on the other side.
          if (j > 1) x[1] = face(c - 1, right[c - 1], h, head[c - 1]);
          if (j < nc) x[2] = face(c + 1, right[c], h, head[c + 1]);
          if (i > 1) x[3] = face(c - nc, front[c - nc], h, head[c - nc]);
          if (i < nr) x[4] = face(c + nc, front[c], h, head[c + nc]);
          if (k > 1) {
            // Here the constant-head cell is the lower one, so its own head is raised to its top:
            // top 20, head 18, head above 22 and conductance 2 give -4, not -8.
            const double hUp = headSeenFromAbove(sim, layers, k, c - (k - 1) * nrc, h);
            x[5] = face(c - nrc, lower[c - nrc], hUp, head[c - nrc]);
          }
          if (k < nl) x[6] = face(c + nrc, lower[c], h, headBelow(k, c));
          const float rate = x[6] + x[5] + x[4] + x[3] + x[2] + x[1];
          buff[c] = rate;
          if (mode == -1) {
            listCell(headerPrinted, k, i, j, rate);
          } else if (mode == 2) {
            writeBudgetListItem(*listFile, nc, nr, j, i, k, rate);
          }
        }
      }
    }
    if (mode == 1) writeBuffRecord(sim, rules, mode, kConstantHeadLabel);
    // Added in every mode, 0 included, which is why the flows are computed even when no record is
    // wanted.
    addBudgetEntry(sim.budget, sums.rateIn(), sums.rateOut(), sim.DELT, kConstantHeadLabel.data());
  }

  // Whether the flow through the face between cells c and m is computed.
  bool faceCounts(std::size_t c, std::size_t m) const {
    if (rules.chToCh) return ibound[c] != 0 && ibound[m] != 0;
    // One variable-head side is enough here, even beside an inactive cell, so such a face relies
    // on a zero conductance to give no flow.
    return ibound[c] > 0 || ibound[m] > 0;
  }

  void rightFaces(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto right = sim.view(sim.arrays.condRight);
    for (int k = 1; k <= nl; ++k) {
      for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j < nc; ++j) {
          const std::size_t c = sim.cellIndex(j, i, k);
          if (!faceCounts(c, c + 1)) continue;
          // Positive towards the next column: heads 12 and 10 with conductance 3 give 6. The
          // difference is taken in double before narrowing, and the last column keeps 0.
          buff[c] = static_cast<float>((head[c] - head[c + 1]) * right[c]);
        }
      }
    }
    writeBuffRecord(sim, rules, mode, "FLOW RIGHT FACE ");
  }

  void frontFaces(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto front = sim.view(sim.arrays.condFront);
    for (int k = 1; k <= nl; ++k) {
      for (int i = 1; i < nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
          const std::size_t c = sim.cellIndex(j, i, k);
          if (!faceCounts(c, c + nc)) continue;
          buff[c] = static_cast<float>((head[c] - head[c + nc]) * front[c]);
        }
      }
    }
    writeBuffRecord(sim, rules, mode, "FLOW FRONT FACE ");
  }

  void lowerFaces(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto lower = sim.view(sim.arrays.condLower);
    for (int k = 1; k < nl; ++k) {
      const std::size_t first = (k - 1) * nrc;
      for (std::size_t c = first; c < first + nrc; ++c) {
        if (!faceCounts(c, c + nrc)) continue;
        // Positive downwards, and 0 in the last layer; headBelow makes this the same flow, with
        // opposite sign, that constantHead computes from the lower cell.
        buff[c] = static_cast<float>((head[c] - headBelow(k, c)) * lower[c]);
      }
    }
    writeBuffRecord(sim, rules, mode, "FLOW LOWER FACE ");
  }
};

}  // namespace

BudgetModes budgetModes(const Sim& sim, int cbcUnitFlag) {
  BudgetModes m;
  // A flag of 50 with ICBCFL 2 gives 2 for both; a flag of -1 gives grid 0 and constantHead -1;
  // ICBCFL 0 turns both off.
  m.grid = cbcUnitFlag > 0 ? sim.ICBCFL : 0;
  m.constantHead = (cbcUnitFlag < 0 && sim.ICBCFL != 0) ? -1 : m.grid;
  return m;
}

void writeBuffRecord(Sim& sim, const FlowBudgetRules& rules, int mode, std::string_view label) {
  std::span<const float> buff = sim.view(sim.arrays.BUFF);
  if (mode == 1) {
    writeBudgetGrid(sim.stepIndex, sim.periodIndex, label, budgetFile(sim.units, rules.cbcUnit, label), buff,
                    sim.numCols, sim.numRows, sim.numLayers, &sim.list());
  } else if (mode == 2) {
    writeBudgetGridTimed(sim.stepIndex, sim.periodIndex, label, budgetFile(sim.units, rules.cbcUnit, label), buff,
                         sim.numCols, sim.numRows, sim.numLayers,
                         sim.listUnit > 0 ? &sim.list() : nullptr, sim.DELT, sim.periodTime,
                         sim.totalTime);
  }
}

void constantHeadBudget(Sim& sim, const LayerTable& layers, const FlowBudgetRules& rules,
                        int mode) {
  BudgetPass(sim, layers, rules).constantHead(mode);
}

void faceFlowBudget(Sim& sim, const LayerTable& layers, const FlowBudgetRules& rules, int mode) {
  // Face flows feed only the records, so without one there is nothing to do.
  if (mode != 1 && mode != 2) return;
  BudgetPass pass(sim, layers, rules);
  if (sim.numCols > 1) pass.rightFaces(mode);
  if (sim.numRows > 1) pass.frontFaces(mode);
  if (sim.numLayers > 1) pass.lowerFaces(mode);
}

}  // namespace aq
