#include "solvers/sip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/solver.h"

namespace aq {

namespace {

constexpr std::string_view kName = "SIP";

template <class... T>
void readRecord(Sim& sim, UnitFile& in, std::string_view layout, T&... targets) {
  if (sim.freeFormat != 0) {
    readFreeRecord(in, targets...);
  } else {
    readLayout(in, layout, targets...);
  }
}

void writeParams(UnitFile& list, const Sip& pkg, const float* params, bool fromWseed) {
  const std::span<const float> all(params, static_cast<std::size_t>(pkg.iterParamCount));
  if (fromWseed) {
    writeLayout(list,
                "(1X/1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' SPECIFIED WSEED =',"
                "F11.8,' :'//,(1X,5E13.6))",
                pkg.iterParamCount, pkg.WSEED, all);
  } else {
    writeLayout(list,
                "(1X/1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' AVERAGE SEED:'//,"
                "(1X,5E13.6))",
                pkg.iterParamCount, all);
  }
}

// The arrays of one iteration and the values that stay fixed within it.
struct SipPass {
  CellEquations eq;
  float* upperCol;
  float* upperRow;
  float* upperLay;
  float* change;
  double param;
  double accel;
};

[[noreturn]] void stopZeroPivot(int layer, int row, int col) {
  throw Stop(formatMessage("(1X/1X,'DIVIDE BY 0 IN SIP AT LAYER',I3,',  ROW',I4,',  COLUMN',I4/"
                           "1X,'THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF'/"
                           "1X,'THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK'/"
                           "1X,'FOR THIS SITUATION AT THE INDICATED CELL.')",
                           layer, row, col),
             kListing);
}

// Position of a row in a sweep: which neighbours along the sweep exist, as index offsets
// (0 when the neighbour lies outside the grid), and the conductances toward them.
struct SweepRow {
  std::size_t first;  // index of column 1
  std::ptrdiff_t rowPrev, rowNext, layPrev, layNext;
  const float* toRowPrev;  // conductance row toward the preceding row, or null
  const float* toRowNext;
  const float* toLayPrev;
  const float* toLayNext;
};

template <int Dir>
SweepRow sweepRow(const CellEquations& eq, int k, int i) {
  const auto rs = static_cast<std::ptrdiff_t>(eq.numCols);
  const auto ls = static_cast<std::ptrdiff_t>(eq.layerCells);
  SweepRow r{};
  r.first = static_cast<std::size_t>(k) * eq.layerCells + static_cast<std::size_t>(i) * eq.numCols;
  const bool rowBefore = i > 0, rowAfter = i < eq.numRows - 1;
  const bool layBefore = k > 0, layAfter = k < eq.numLayers - 1;
  // Conductances toward the row (layer) before and after in grid numbering.
  const float* front = eq.condFront + r.first;
  const float* behind = rowBefore ? front - rs : nullptr;
  const float* ahead = rowAfter ? front : nullptr;
  const float* above = layBefore ? eq.condLower + (r.first - eq.layerCells) : nullptr;
  const float* below = layAfter ? eq.condLower + r.first : nullptr;
  if (Dir > 0) {
    r.rowPrev = rowBefore ? -rs : 0;
    r.rowNext = rowAfter ? rs : 0;
    r.layPrev = layBefore ? -ls : 0;
    r.layNext = layAfter ? ls : 0;
    r.toRowPrev = behind;
    r.toRowNext = ahead;
    r.toLayPrev = above;
    r.toLayNext = below;
  } else {
    r.rowPrev = rowAfter ? rs : 0;
    r.rowNext = rowBefore ? -rs : 0;
    r.layPrev = layAfter ? ls : 0;
    r.layNext = layBefore ? -ls : 0;
    r.toRowPrev = ahead;
    r.toRowNext = behind;
    r.toLayPrev = below;
    r.toLayNext = above;
  }
  return r;
}

// Forward pass at one cell: its factor coefficients and intermediate value. A neighbour
// outside the grid is addressed by offset 0: its conductance is 0 and the cell's own factor
// entries, still cleared, stand in for it. The heads are not changed. Returns false on a zero
// pivot.
template <int Dir>
[[gnu::always_inline]] inline bool forwardCell(const SipPass& s, const SweepRow& row, int j) {
  const CellEquations& eq = s.eq;
  const std::size_t n = row.first + j;
  if (eq.ibound[n] <= 0) return true;
  const int nc = eq.numCols;
  const double p = s.param;
  const double* h = eq.head;
  float* uc = s.upperCol;
  float* ur = s.upperRow;
  float* ul = s.upperLay;
  float* v = s.change;
  const std::ptrdiff_t lP = row.layPrev, rP = row.rowPrev;
  const std::ptrdiff_t lF = row.layNext, rF = row.rowNext;
  const std::ptrdiff_t cP = j > 0 ? -1 : 0, cF = j < nc - 1 ? 1 : 0;
  const double D = j > 0 ? eq.condRight[n - 1] : 0.0;
  const double F = j < nc - 1 ? eq.condRight[n] : 0.0;
  const double B = row.toRowPrev ? row.toRowPrev[j] : 0.0;
  const double H = row.toRowNext ? row.toRowNext[j] : 0.0;
  const double Z = row.toLayPrev ? row.toLayPrev[j] : 0.0;
  const double S = row.toLayNext ? row.toLayNext[j] : 0.0;
  const double ucL = uc[n + lP], urL = ur[n + lP], ulL = ul[n + lP];
  const double ucR = uc[n + rP], urR = ur[n + rP], ulR = ul[n + rP];
  const double ucC = uc[n + cP], urC = ur[n + cP], ulC = ul[n + cP];
  const double a = Z / (1.0 + p * (urL + ucL));
  const double b = B / (1.0 + p * (ulR + ucR));
  const double c = D / (1.0 + p * (ulC + urC));
  const double E = -Z - B - D - F - H - S;
  const double hc = eq.hcof[n];
  const double d = p * (a * urL + a * ucL + b * ucR + c * urC + b * ulR + c * ulC) + hc + E -
                   a * ulL - b * urR - c * ucC;
  if (d == 0.0) return false;
  const double hn = h[n];
  const double r = eq.rhs[n] - Z * h[n + lP] - B * h[n + rP] - D * h[n + cP] - E * hn -
                   hc * hn - F * h[n + cF] - H * h[n + rF] - S * h[n + lF];
  v[n] = static_cast<float>((s.accel * r - a * v[n + lP] - b * v[n + rP] - c * v[n + cP]) / d);
  uc[n] = static_cast<float>((F - p * (b * ucR + a * ucL)) / d);
  ur[n] = static_cast<float>((H - p * (c * urC + a * urL)) / d);
  ul[n] = static_cast<float>((S - p * (b * ulR + c * ulC)) / d);
  return true;
}

// The rows of a layer in sweep order.
template <int Dir>
SweepRow sweepRowAt(const CellEquations& eq, int kk, int ii) {
  const int k = Dir > 0 ? kk : eq.numLayers - 1 - kk;
  const int i = Dir > 0 ? ii : eq.numRows - 1 - ii;
  return sweepRow<Dir>(eq, k, i);
}

// Forward pass, cell by cell in sweep order; stops the run at the first zero pivot.
template <int Dir>
void forwardPassInOrder(const SipPass& s) {
  const CellEquations& eq = s.eq;
  for (int kk = 0; kk < eq.numLayers; ++kk) {
    for (int ii = 0; ii < eq.numRows; ++ii) {
      const SweepRow row = sweepRowAt<Dir>(eq, kk, ii);
      for (int j = 0; j < eq.numCols; ++j) {
        if (!forwardCell<Dir>(s, row, j)) {
          const GridCell c = eq.cellOf(row.first + j);
          stopZeroPivot(c.layer, c.row, c.col);
        }
      }
    }
  }
}

// Forward pass over groups of rows at once: row r of a group works one column behind row
// r - 1, so every cell still finds its preceding neighbours done, the arithmetic is that of
// the ordered pass, and the otherwise serial chains of several rows overlap. Returns false
// when a pivot came out zero (the ordered pass then names the first such cell).
template <int Dir>
bool forwardPass(const SipPass& s) {
  constexpr int kGroup = 4;
  const CellEquations& eq = s.eq;
  const int nc = eq.numCols, nr = eq.numRows;
  bool ok = true;
  for (int kk = 0; kk < eq.numLayers; ++kk) {
    for (int ii = 0; ii < nr; ii += kGroup) {
      const int rows = std::min(kGroup, nr - ii);
      if (rows < kGroup || nc < kGroup) {
        for (int r = 0; r < rows; ++r) {
          const SweepRow row = sweepRowAt<Dir>(eq, kk, ii + r);
          for (int j = 0; j < nc; ++j) ok &= forwardCell<Dir>(s, row, j);
        }
        continue;
      }
      SweepRow group[kGroup];
      for (int r = 0; r < kGroup; ++r) group[r] = sweepRowAt<Dir>(eq, kk, ii + r);
      // Ramp up, steady part with all rows busy, ramp down.
      for (int t = 0; t < kGroup - 1; ++t) {
        for (int r = 0; r <= t; ++r) ok &= forwardCell<Dir>(s, group[r], t - r);
      }
      for (int t = kGroup - 1; t < nc; ++t) {
        ok &= forwardCell<Dir>(s, group[0], t);
        ok &= forwardCell<Dir>(s, group[1], t - 1);
        ok &= forwardCell<Dir>(s, group[2], t - 2);
        ok &= forwardCell<Dir>(s, group[3], t - 3);
      }
      for (int t = nc; t < nc + kGroup - 1; ++t) {
        for (int r = t - nc + 1; r < kGroup; ++r) ok &= forwardCell<Dir>(s, group[r], t - r);
      }
    }
  }
  return ok;
}

// Backward pass: the head changes in exactly the reverse order, the heads updated in place.
// Returns the running sum of head * 0, which stays 0 while every head is a finite number.
template <int Dir>
double backwardPass(const SipPass& s, LargestChange& largest) {
  const CellEquations& eq = s.eq;
  const int nc = eq.numCols;
  const float* uc = s.upperCol;
  const float* ur = s.upperRow;
  const float* ul = s.upperLay;
  float* v = s.change;
  double* h = eq.head;
  double poison = 0.0;
  for (int kk = eq.numLayers - 1; kk >= 0; --kk) {
    const int k = Dir > 0 ? kk : eq.numLayers - 1 - kk;
    for (int ii = eq.numRows - 1; ii >= 0; --ii) {
      const int i = Dir > 0 ? ii : eq.numRows - 1 - ii;
      const SweepRow row = sweepRow<Dir>(eq, k, i);
      const std::ptrdiff_t lF = row.layNext, rF = row.rowNext;
      for (int j = nc - 1; j >= 0; --j) {
        const std::size_t n = row.first + j;
        if (eq.ibound[n] <= 0) continue;
        double x = v[n];
        if (j < nc - 1) x -= static_cast<double>(uc[n]) * v[n + 1];
        if (rF != 0) x -= static_cast<double>(ur[n]) * v[n + rF];
        if (lF != 0) x -= static_cast<double>(ul[n]) * v[n + lF];
        const float change = static_cast<float>(x);
        v[n] = change;
        largest.offer(change, n);
        h[n] += change;
        poison += h[n] * 0.0;
      }
    }
  }
  return poison;
}

}  // namespace

void sipParamsFromSeed(float seed, float* params, int count) {
  if (count == 1) {
    params[0] = 0.0f;
    return;
  }
  const float step = 1.0f / static_cast<float>(count - 1);
  for (int k = 1; k <= count; ++k) {
    const float e = static_cast<float>(k - 1) * step;
    params[k - 1] = 1.0f - std::pow(seed, e);
  }
}

SipSeed sipModelSeed(const Sim& sim) {
  const CellEquations eq = cellEquations(sim);
  const float pi2 = 9.869604f;
  const float colTerm = pi2 / (2.0f * static_cast<float>(eq.numCols) * eq.numCols);
  const float rowTerm = pi2 / (2.0f * static_cast<float>(eq.numRows) * eq.numRows);
  const float layTerm = pi2 / (2.0f * static_cast<float>(eq.numLayers) * eq.numLayers);
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  double sum = 0.0;
  long count = 0;
  SipSeed seed;
  for (int k = 0; k < nl; ++k) {
    for (int i = 0; i < nr; ++i) {
      for (int j = 0; j < nc; ++j) {
        const std::size_t n = k * ls + static_cast<std::size_t>(i) * nc + j;
        if (eq.ibound[n] <= 0) continue;
        const float left = j > 0 ? eq.condRight[n - 1] : 0.0f;
        const float right = j < nc - 1 ? eq.condRight[n] : 0.0f;
        const float back = i > 0 ? eq.condFront[n - nc] : 0.0f;
        const float front = i < nr - 1 ? eq.condFront[n] : 0.0f;
        const float up = k > 0 ? eq.condLower[n - ls] : 0.0f;
        const float down = k < nl - 1 ? eq.condLower[n] : 0.0f;
        const float dx = std::max(left, right), dy = std::max(back, front),
                    dz = std::max(up, down);
        float dxMin = std::min(left, right), dyMin = std::min(back, front),
              dzMin = std::min(up, down);
        if (dxMin == 0.0f) dxMin = dx;
        if (dyMin == 0.0f) dyMin = dy;
        if (dzMin == 0.0f) dzMin = dz;
        const float colSeed = dxMin == 0.0f ? 1.0f : colTerm / (1.0f + (dy + dz) * (1.0f / dxMin));
        const float rowSeed = dyMin == 0.0f ? 1.0f : rowTerm / (1.0f + (dx + dz) * (1.0f / dyMin));
        const float laySeed = dzMin == 0.0f ? 1.0f : layTerm / (1.0f + (dx + dy) * (1.0f / dzMin));
        float cell = colSeed;
        if (laySeed <= cell) cell = laySeed;
        if (rowSeed <= cell) cell = rowSeed;
        sum += cell;
        ++count;
        if (cell < seed.minimum) seed.minimum = cell;
      }
    }
  }
  if (count > 0) seed.average = static_cast<float>((1.0 / static_cast<double>(count)) * sum);
  return seed;
}

void sipAllocate(Sim& sim, Sip& pkg) {
  UnitFile& list = sim.list();
  const int unit = sim.unitOf(kSIP);
  writeLayout(list,
              "(1X/1X,'SIP5 -- STRONGLY IMPLICIT PROCEDURE SOLUTION PACKAGE'/20X,"
              "'VERSION 5, 9/1/93',' INPUT READ FROM UNIT',I3)",
              unit);
  UnitFile& in = sim.units.at(unit);
  int mxiter = 0, count = 0;
  readRecord(sim, in, "(2I10)", mxiter, count);
  sim.MXITER = mxiter;
  pkg.iterParamCount = count;
  writeLayout(list,
              "(1X,'MAXIMUM OF',I4,' ITERATIONS ALLOWED FOR CLOSURE'/1X,I2,"
              "' ITERATION PARAMETERS')",
              mxiter, count);
  if (mxiter < 1) stopBadSetting(in, kName, "MXITER", mxiter, "IT MUST BE AT LEAST 1");
  if (count < 1) {
    stopBadSetting(in, kName, "NUMBER OF ITERATION PARAMETERS", count, "IT MUST BE AT LEAST 1");
  }
  const std::int64_t before = sim.pool.next;
  const std::int64_t cells = sim.numCells;
  pkg.upperCol = sim.pool.reserve<float>(cells);
  pkg.upperRow = sim.pool.reserve<float>(cells);
  pkg.upperLay = sim.pool.reserve<float>(cells);
  pkg.sipChange = sim.pool.reserve<float>(cells);
  pkg.maxChangeByIter = sim.pool.reserve<float>(mxiter);
  pkg.maxChangeCellByIter = sim.pool.reserve<std::int32_t>(3 * static_cast<std::int64_t>(mxiter));
  pkg.iterParams = sim.pool.reserve<float>(count);
  writeSolverPoolLines(sim, before, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY SIP')",
                       "(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)");
}

void sipReadPrepare(Sim& sim, Sip& pkg) {
  UnitFile& list = sim.list();
  UnitFile& in = sim.units.at(sim.unitOf(kSIP));
  readRecord(sim, in, "(2F10.0,I10,F10.0,I10)", pkg.accelParam, pkg.headCloseCrit,
             pkg.seedSourceFlag, pkg.WSEED, pkg.changePrintInterval);
  if (pkg.accelParam == 0.0f) pkg.accelParam = 1.0f;
  if (pkg.changePrintInterval < 1) pkg.changePrintInterval = 999;
  writeLayout(list,
              "(1X///10X,'SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE'/10X,43('-'))");
  writeLayout(list, "(1X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", sim.MXITER);
  writeLayout(list, "(1X,16X,'ACCELERATION PARAMETER =',G15.5)", pkg.accelParam);
  writeLayout(list, "(1X,5X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", pkg.headCloseCrit);
  writeLayout(list, "(1X,5X,'SIP HEAD CHANGE PRINTOUT INTERVAL =',I9)", pkg.changePrintInterval);
  if (pkg.seedSourceFlag == 0) {
    // A negative seed has no real powers: every parameter after the first would be NaN.
    if (!(pkg.WSEED >= 0.0f)) {
      stopBadSetting(in, kName, "WSEED", pkg.WSEED, "IT MUST NOT BE NEGATIVE");
    }
    float* params = sim.view(pkg.iterParams).data();
    sipParamsFromSeed(pkg.WSEED, params, pkg.iterParamCount);
    writeParams(list, pkg, params, true);
  } else {
    writeLayout(list,
                "(1X/5X,'CALCULATE ITERATION PARAMETERS FROM MODEL',' CALCULATED WSEED')");
  }
}

void sipSolve(Sim& sim, Sip& pkg) {
  const FlushSubnormals flush;
  float* params = sim.view(pkg.iterParams).data();
  if (pkg.seedSourceFlag != 0) {
    const SipSeed seed = sipModelSeed(sim);
    writeLayout(sim.list(), "(1X/1X,'AVERAGE SEED =',F11.8/1X,'MINIMUM SEED =',F11.8)",
                seed.average, seed.minimum);
    sipParamsFromSeed(seed.average, params, pkg.iterParamCount);
    writeParams(sim.list(), pkg, params, false);
    pkg.seedSourceFlag = 0;
  }

  SipPass s{cellEquations(sim),
            sim.view(pkg.upperCol).data(),
            sim.view(pkg.upperRow).data(),
            sim.view(pkg.upperLay).data(),
            sim.view(pkg.sipChange).data(),
            params[(sim.iterIndex - 1) % pkg.iterParamCount],
            pkg.accelParam};
  const std::size_t bytes = s.eq.numCells * sizeof(float);
  std::memset(s.upperCol, 0, bytes);
  std::memset(s.upperRow, 0, bytes);
  std::memset(s.upperLay, 0, bytes);
  std::memset(s.change, 0, bytes);

  LargestChange largest;
  double poison;
  const bool forwardSweep = sim.iterIndex % 2 == 1;
  const bool factored = forwardSweep ? forwardPass<1>(s) : forwardPass<-1>(s);
  if (!factored) {
    // Build the factor again in order, to stop at the first zero pivot of the sweep.
    std::memset(s.upperCol, 0, bytes);
    std::memset(s.upperRow, 0, bytes);
    std::memset(s.upperLay, 0, bytes);
    std::memset(s.change, 0, bytes);
    if (forwardSweep) {
      forwardPassInOrder<1>(s);
    } else {
      forwardPassInOrder<-1>(s);
    }
  }
  poison = forwardSweep ? backwardPass<1>(s, largest) : backwardPass<-1>(s, largest);
  if (!finiteSum(poison)) stopNonFinite(sim, kName, s.eq, firstNonFiniteCell(s.eq, nullptr), 0);

  const std::size_t index = static_cast<std::size_t>(sim.iterIndex - 1);
  recordLargest(s.eq, largest, sim.view(pkg.maxChangeByIter).data(),
                sim.view(pkg.maxChangeCellByIter).data(), index);
  sim.converged = largest.size() <= pkg.headCloseCrit ? 1 : 0;

  if (sim.converged == 0 && sim.iterIndex != sim.MXITER) return;
  reportOuterIterations(sim, pkg.changePrintInterval, sim.view(pkg.maxChangeByIter).data(),
                        sim.view(pkg.maxChangeCellByIter).data());
}

}  // namespace aq
