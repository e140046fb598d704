// The block-centred flow budget of a time step: water released from or taken into storage,
// flow through the faces of constant-head cells, and the flow through every cell face.

#include <algorithm>
#include <string_view>

#include "flow/bcf.h"
#include "io/budget_file.h"
#include "io/layout.h"

namespace aq {

namespace {

constexpr std::string_view kStorageLabel = "         STORAGE";
constexpr std::string_view kConstantHeadLabel = "   CONSTANT HEAD";

struct BudgetPass {
  Sim& sim;
  const Bcf& pkg;
  int nc, nr, nl;
  std::size_t nrc;
  std::span<const std::int32_t> ibound;
  std::span<const double> head;
  std::span<float> buff;

  BudgetPass(Sim& s, const Bcf& p)
      : sim(s), pkg(p), nc(s.numCols), nr(s.numRows), nl(s.numLayers),
        nrc(static_cast<std::size_t>(s.numCols) * s.numRows), ibound(s.view(s.arrays.IBOUND)),
        head(s.view(s.arrays.headNew)), buff(s.view(s.arrays.BUFF)) {}

  UnitFile* listing() { return sim.listUnit > 0 ? &sim.list() : nullptr; }
  UnitFile& budgetFile() { return sim.units.at(pkg.cbcUnitFlag); }

  // Writes BUFF as a whole-grid record: plain (mode 1) or with the time data (mode 2).
  void writeGrid(int mode, std::string_view label) {
    if (mode == 1) {
      writeBudgetGrid(sim.stepIndex, sim.periodIndex, label, budgetFile(), buff, nc, nr, nl,
                      &sim.list());
    } else if (mode == 2) {
      writeBudgetGridTimed(sim.stepIndex, sim.periodIndex, label, budgetFile(), buff, nc, nr,
                           nl, listing(), sim.DELT, sim.periodTime, sim.totalTime);
    }
  }

  // The head below the face under cell c of layer k, as the flow through that face sees it.
  double headBelow(int k, std::size_t c) const {
    return headSeenFromAbove(sim, pkg.layers, k + 1, c - (k - 1) * nrc, head[c + nrc]);
  }

  void storage(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    const float r = 1.0f / sim.DELT;
    double in = 0, out = 0;
    auto headOld = sim.view(sim.arrays.headOld);
    for (int k = 1; k <= nl; ++k) {
      const std::size_t first = (k - 1) * nrc;
      auto primary = layerSlice(sim, pkg.primaryStorage, k);
      std::span<const float> secondary, top;
      if (pkg.hasTop(k)) {
        secondary = layerSlice(sim, pkg.secondaryStorage, pkg.layers.topSlot[k]);
        top = layerTop(sim, pkg.layers, k);
      }
      for (std::size_t n = 0; n < nrc; ++n) {
        const std::size_t c = first + n;
        if (ibound[c] <= 0) continue;
        const float h = static_cast<float>(head[c]);
        const float h0 = headOld[c];
        const float s1 = primary[n] * r;
        float q;
        if (top.empty()) {
          q = h0 * s1 - s1 * h;
        } else {
          const float z = top[n];
          const float s2 = secondary[n] * r;
          const float sOld = h0 > z ? s1 : s2;
          const float sNew = h > z ? s1 : s2;
          q = (h0 - z) * sOld + z * sNew - sNew * h;
        }
        buff[c] = q;
        if (q > 0) {
          in += q;
        } else if (q < 0) {
          out -= q;
        }
      }
    }
    writeGrid(mode, kStorageLabel);
    addBudgetEntry(sim.budget, in, out, sim.DELT, kStorageLabel.data());
  }

  int constantHeadCount() const {
    return static_cast<int>(std::count_if(ibound.begin(), ibound.end(),
                                          [](std::int32_t b) { return b < 0; }));
  }

  void constantHead(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto right = sim.view(sim.arrays.condRight);
    auto front = sim.view(sim.arrays.condFront);
    auto lower = sim.view(sim.arrays.condLower);
    if (mode == 2) {
      writeBudgetListHeader(sim.stepIndex, sim.periodIndex, kConstantHeadLabel, budgetFile(),
                            nc, nr, nl, constantHeadCount(), listing(), sim.DELT,
                            sim.periodTime, sim.totalTime);
    }
    double in = 0, out = 0;
    bool headerPrinted = false;
    // Flow from constant-head cell c through one face into neighbour m; zero when the
    // neighbour is inactive or, unless asked for, itself a constant-head cell.
    auto face = [&](std::size_t m, float cond, double hFrom, double hTo) {
      if (ibound[m] == 0 || (sim.chToChFlag == 0 && ibound[m] < 0)) return 0.0f;
      const auto x = static_cast<float>((hFrom - hTo) * cond);
      if (x > 0) {
        in += x;
      } else if (x < 0) {
        out -= x;
      }
      return x;
    };
    for (int k = 1; k <= nl; ++k) {
      for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
          const std::size_t c = sim.cellIndex(j, i, k);
          if (ibound[c] >= 0) continue;
          const double h = head[c];
          float x[7] = {};
          if (j > 1) x[1] = face(c - 1, right[c - 1], h, head[c - 1]);
          if (j < nc) x[2] = face(c + 1, right[c], h, head[c + 1]);
          if (i > 1) x[3] = face(c - nc, front[c - nc], h, head[c - nc]);
          if (i < nr) x[4] = face(c + nc, front[c], h, head[c + nc]);
          if (k > 1) {
            const double hUp = headSeenFromAbove(sim, pkg.layers, k, c - (k - 1) * nrc, h);
            x[5] = face(c - nrc, lower[c - nrc], hUp, head[c - nrc]);
          }
          if (k < nl) x[6] = face(c + nrc, lower[c], h, headBelow(k, c));
          const float rate = x[6] + x[5] + x[4] + x[3] + x[2] + x[1];
          buff[c] = rate;
          if (mode == -1) {
            if (!headerPrinted) {
              writeLayout(sim.list(), "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)",
                          kConstantHeadLabel, sim.periodIndex, sim.stepIndex);
              headerPrinted = true;
            }
            writeLayout(sim.list(), "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
                        k, i, j, rate);
          } else if (mode == 2) {
            writeBudgetListItem(budgetFile(), nc, nr, j, i, k, rate);
          }
        }
      }
    }
    if (mode == 1) writeGrid(mode, kConstantHeadLabel);
    addBudgetEntry(sim.budget, in, out, sim.DELT, kConstantHeadLabel.data());
  }

  // Whether the flow through the face between cells c and m is computed.
  bool faceCounts(std::size_t c, std::size_t m) const {
    if (sim.chToChFlag != 0) return ibound[c] != 0 && ibound[m] != 0;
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
          buff[c] = static_cast<float>((head[c] - head[c + 1]) * right[c]);
        }
      }
    }
    writeGrid(mode, "FLOW RIGHT FACE ");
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
    writeGrid(mode, "FLOW FRONT FACE ");
  }

  void lowerFaces(int mode) {
    std::fill(buff.begin(), buff.end(), 0.0f);
    auto lower = sim.view(sim.arrays.condLower);
    for (int k = 1; k < nl; ++k) {
      const std::size_t first = (k - 1) * nrc;
      for (std::size_t c = first; c < first + nrc; ++c) {
        if (!faceCounts(c, c + nrc)) continue;
        buff[c] = static_cast<float>((head[c] - headBelow(k, c)) * lower[c]);
      }
    }
    writeGrid(mode, "FLOW LOWER FACE ");
  }
};

}  // namespace

void bcfBudget(Sim& sim, Bcf& pkg) {
  BudgetPass pass(sim, pkg);
  const int gridMode = pkg.cbcUnitFlag > 0 ? sim.ICBCFL : 0;
  int constantHeadMode = gridMode;
  if (pkg.cbcUnitFlag < 0 && sim.ICBCFL != 0) constantHeadMode = -1;
  if (pkg.transient()) pass.storage(gridMode);
  pass.constantHead(constantHeadMode);
  if (gridMode != 1 && gridMode != 2) return;
  if (sim.numCols > 1) pass.rightFaces(gridMode);
  if (sim.numRows > 1) pass.frontFaces(gridMode);
  if (sim.numLayers > 1) pass.lowerFaces(gridMode);
}

}  // namespace aq
