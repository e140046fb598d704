#include "solvers/sip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/pool_use.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/sip_lanes.h"
#include "solvers/solver.h"

namespace aq {

namespace {

constexpr std::string_view kName = "SIP";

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

// The diagonal sum of a cell's conductances, E = -Z - B - D - F - H - S, and the residual of
// its equation at the current heads, its terms taken in the order of the sweep; V is a double
// for one cell or a pair vector for two neighbouring cells of a row.
template <class V>
[[gnu::always_inline]] inline V diagonalSum(V D, V F, V B, V H, V Z, V S) {
  return -Z - B - D - F - H - S;
}

template <class V>
[[gnu::always_inline]] inline V cellResidual(V rhs, V D, V F, V B, V H, V Z, V S, V E, V hc,
                                             V hn, V hD, V hF, V hB, V hH, V hZ, V hS) {
  return rhs - Z * hZ - B * hB - D * hD - E * hn - hc * hn - F * hF - H * hH - S * hS;
}

// The factor step of a cell from its terms and the stored values of its preceding layer (L),
// row (R) and column (C) neighbours: the pivot d and the cell's intermediate value and three
// upper-factor coefficients. V is a double for one cell or Lanes for a wavefront step; one
// division gives the reciprocal of the pivot that serves the four quotients.
template <class V>
struct FactorStep {
  V d, v, uc, ur, ul;
};

template <class V>
[[gnu::always_inline]] inline FactorStep<V> factorStep(double p, V D, V F, V B, V H, V Z, V S,
                                                       V E, V hc, V accelRes, V ucL, V urL,
                                                       V ulL, V vL, V ucR, V urR, V ulR, V vR,
                                                       V ucC, V urC, V ulC, V vC) {
  const V a = Z / (1.0 + p * (urL + ucL));
  const V b = B / (1.0 + p * (ulR + ucR));
  const V c = D / (1.0 + p * (ulC + urC));
  const V d = p * (a * urL + a * ucL + b * ucR + c * urC + b * ulR + c * ulC) + hc + E -
              a * ulL - b * urR - c * ucC;
  const V g = 1.0 / d;
  return {d, (accelRes - a * vL - b * vR - c * vC) * g, (F - p * (b * ucR + a * ucL)) * g,
          (H - p * (c * urC + a * urL)) * g, (S - p * (b * ulR + c * ulC)) * g};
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
  const double hc = eq.hcof[n];
  const double E = diagonalSum(D, F, B, H, Z, S);
  const double r = cellResidual<double>(eq.rhs[n], D, F, B, H, Z, S, E, hc, h[n], h[n + cP],
                                        h[n + cF], h[n + rP], h[n + rF], h[n + lP], h[n + lF]);
  const FactorStep<double> f =
      factorStep<double>(s.param, D, F, B, H, Z, S, E, hc, s.accel * r, uc[n + lP], ur[n + lP],
                         ul[n + lP], v[n + lP], uc[n + rP], ur[n + rP], ul[n + rP], v[n + rP],
                         uc[n + cP], ur[n + cP], ul[n + cP], v[n + cP]);
  if (f.d == 0.0) return false;
  v[n] = static_cast<float>(f.v);
  uc[n] = static_cast<float>(f.uc);
  ur[n] = static_cast<float>(f.ur);
  ul[n] = static_cast<float>(f.ul);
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

// Several rows of a layer are swept together along a wavefront: row r of a group works one
// column behind row r - 1, so every cell still finds its preceding neighbours done and the
// cells of one wavefront step are independent of each other. Their arithmetic is then done
// side by side in small vectors, operation for operation as in the cell-by-cell pass, so
// every rounding is the same; the divisions of several cells share the divider. A lane whose
// row has not reached the grid yet, has left it, or is missing from a short last group is
// idle: it is computed along on a stand-in cell and nothing of it is kept.
constexpr int kLanes = kSipLanes;
using Lanes = lanes::Lanes<kLanes>;
using LanesF = lanes::LanesF<kLanes>;

template <class F>
[[gnu::always_inline]] inline Lanes lanesOf(F f) {
  return lanes::make<kLanes>(f);
}
using lanes::shiftIn;

struct RowGroup {
  SweepRow row[kLanes];
  int rows;  // rows in the group; the other lanes repeat the last one and stay idle
};

// The terms of a group's cells that do not depend on the factor: the six conductances, the
// diagonal sum E, hcof and the accelerated residual, row by row (entry r * stride + kLanes + j
// for column j of row r; the margins keep the reads of idle lanes inside). They are computed
// for whole rows in plain loops the compiler can turn into vector code, before the wavefront
// reads them.
enum Term { kD, kF, kB, kH, kZ, kS, kE, kHcof, kResidual, kTermCount };

struct GroupTerms {
  double* at;
  std::size_t stride;  // entries of one row of a term
  double* term(Term t) const { return at + t * stride * kLanes; }
};

std::size_t groupStride(int numCols) { return static_cast<std::size_t>(numCols) + 2 * kLanes; }

// The terms of one row: conductances toward a row or layer outside the grid read as the
// zeros of `zeros`, the heads there as the cell's own (each multiplied by a zero
// conductance, as in the cell-by-cell pass). `prepareRow` fills the inner columns, `edgeTerms`
// the first and last column of the grid.
struct RowTerms {
  const float* right;
  const float *toB, *toH, *toZ, *toS;
  const float* hcof;
  const float* rhs;
  const double *h, *hZ, *hB, *hH, *hS;
  double* out[kTermCount];
};

RowTerms rowTerms(const SipPass& s, const SweepRow& row, const float* zeros, const GroupTerms& w,
                  int r) {
  const CellEquations& eq = s.eq;
  const std::size_t first = row.first;
  RowTerms t;
  t.right = eq.condRight + first;
  t.toB = row.toRowPrev ? row.toRowPrev : zeros;
  t.toH = row.toRowNext ? row.toRowNext : zeros;
  t.toZ = row.toLayPrev ? row.toLayPrev : zeros;
  t.toS = row.toLayNext ? row.toLayNext : zeros;
  t.hcof = eq.hcof + first;
  t.rhs = eq.rhs + first;
  t.h = eq.head + first;
  t.hZ = t.h + row.layPrev;
  t.hB = t.h + row.rowPrev;
  t.hH = t.h + row.rowNext;
  t.hS = t.h + row.layNext;
  for (int k = 0; k < kTermCount; ++k) {
    t.out[k] = w.term(static_cast<Term>(k)) + static_cast<std::size_t>(r) * w.stride + kLanes;
  }
  return t;
}

// The terms of one value (double) or two neighbouring values (a pair) of a row, loaded from
// the single-precision arrays widened and from the double-precision heads, and stored.
template <class V>
V widenedAt(const float* x);
template <>
inline double widenedAt<double>(const float* x) {
  return *x;
}
template <>
inline lanes::Pair widenedAt<lanes::Pair>(const float* x) {
  lanes::PairF f;
  std::memcpy(&f, x, sizeof f);
  return __builtin_convertvector(f, lanes::Pair);
}
template <class V>
V loadAt(const double* x) {
  V v;
  std::memcpy(&v, x, sizeof v);
  return v;
}
template <class V>
void storeAt(double* x, V v) {
  std::memcpy(x, &v, sizeof v);
}

// The terms of the cells from column j (one or two of them as V holds): D and F are the
// conductances toward the preceding and following column and hD, hF the heads there (0 and
// the cell's own head toward a column outside the grid). The diagonal sum E and the
// accelerated residual follow the cell-by-cell pass operation for operation.
template <class V>
void storeTerms(const RowTerms& t, double accel, int j, V D, V F, V hD, V hF) {
  const V B = widenedAt<V>(t.toB + j), H = widenedAt<V>(t.toH + j);
  const V Z = widenedAt<V>(t.toZ + j), S = widenedAt<V>(t.toS + j);
  const V E = diagonalSum(D, F, B, H, Z, S);
  const V hc = widenedAt<V>(t.hcof + j);
  const V res = cellResidual<V>(widenedAt<V>(t.rhs + j), D, F, B, H, Z, S, E, hc,
                                loadAt<V>(t.h + j), hD, hF, loadAt<V>(t.hB + j),
                                loadAt<V>(t.hH + j), loadAt<V>(t.hZ + j), loadAt<V>(t.hS + j));
  const V value[kTermCount] = {D, F, B, H, Z, S, E, hc, accel * res};
  for (int k = 0; k < kTermCount; ++k) storeAt<V>(t.out[k] + j, value[k]);
}

// A column at the edge of the grid: the conductance toward a missing column is 0 and its head
// the cell's own.
void edgeTerms(const SipPass& s, const RowTerms& t, int j) {
  const int nc = s.eq.numCols;
  const int cP = j > 0 ? -1 : 0, cF = j < nc - 1 ? 1 : 0;
  const double D = j > 0 ? t.right[j - 1] : 0.0;
  const double F = j < nc - 1 ? t.right[j] : 0.0;
  storeTerms<double>(t, s.accel, j, D, F, t.h[j + cP], t.h[j + cF]);
}

// The inner columns two at a time in pair vectors, then the edges.
void prepareRow(const SipPass& s, const RowTerms& t) {
  using lanes::Pair;
  const int nc = s.eq.numCols;
  int j = 1;
  for (; j + 2 <= nc - 1; j += 2) {
    storeTerms<Pair>(t, s.accel, j, widenedAt<Pair>(t.right + j - 1),
                     widenedAt<Pair>(t.right + j), loadAt<Pair>(t.h + j - 1),
                     loadAt<Pair>(t.h + j + 1));
  }
  for (; j < nc - 1; ++j) {
    storeTerms<double>(t, s.accel, j, t.right[j - 1], t.right[j], t.h[j - 1], t.h[j + 1]);
  }
  edgeTerms(s, t, 0);
  if (nc > 1) edgeTerms(s, t, nc - 1);
}

void prepareGroup(const SipPass& s, const RowGroup& g, const float* zeros, const GroupTerms& w) {
  for (int r = 0; r < g.rows; ++r) prepareRow(s, rowTerms(s, g.row[r], zeros, w, r));
}

// The factor values of the previous wavefront step, as stored (0 for an inactive or idle
// cell): for each lane those of its preceding column, and for lane r > 0 those of its
// preceding row.
struct Carry {
  Lanes uc, ur, ul, v;
};

[[gnu::always_inline]] inline Lanes loadTerm(const GroupTerms& w, Term term, int t) {
  const double* x = w.term(term) + kLanes + t;
  const std::size_t stride = w.stride - 1;  // lane r reads column t - r of row r
  return lanesOf([&](int r) { return x[r * stride]; });
}

// The cells of the lanes at columns `col` and whether each is active (in the grid, in the
// group and IBOUND > 0); false when none is. An idle lane stands on its row's first cell.
[[gnu::always_inline]] inline bool laneCells(const CellEquations& eq, const RowGroup& g,
                                             const int* col, std::size_t* n, bool* active) {
  bool any = false;
  for (int r = 0; r < kLanes; ++r) {
    const bool inGrid = r < g.rows && col[r] >= 0 && col[r] < eq.numCols;
    n[r] = g.row[r].first + static_cast<std::size_t>(inGrid ? col[r] : 0);
    active[r] = inGrid && eq.ibound[n[r]] > 0;
    any |= active[r];
  }
  return any;
}

// One wavefront step of the forward pass: lane r at column t - r of its row. A missing
// preceding column reads as the idle lane before it, that is as 0, like the cleared entries
// the cell-by-cell pass reads there. Returns false on a zero pivot of an active cell.
[[gnu::always_inline]] inline bool forwardLanes(const SipPass& s, const RowGroup& g,
                                                const GroupTerms& w, int t, Carry& c) {
  int col[kLanes];
  for (int r = 0; r < kLanes; ++r) col[r] = t - r;
  std::size_t n[kLanes];
  bool active[kLanes];
  if (!laneCells(s.eq, g, col, n, active)) {
    c = Carry{};
    return true;
  }
  const double p = s.param;
  float* uc = s.upperCol;
  float* ur = s.upperRow;
  float* ul = s.upperLay;
  float* v = s.change;
  auto above = [&](const float* x) {
    return lanesOf([&](int r) { return static_cast<double>(x[n[r] + g.row[r].layPrev]); });
  };
  const std::size_t behind = n[0] + g.row[0].rowPrev;
  const Lanes ucL = above(uc), urL = above(ur), ulL = above(ul), vL = above(v);
  const Lanes ucR = shiftIn(c.uc, uc[behind]), urR = shiftIn(c.ur, ur[behind]);
  const Lanes ulR = shiftIn(c.ul, ul[behind]), vR = shiftIn(c.v, v[behind]);
  const Lanes ucC = c.uc, urC = c.ur, ulC = c.ul, vC = c.v;
  const Lanes D = loadTerm(w, kD, t), F = loadTerm(w, kF, t), B = loadTerm(w, kB, t);
  const Lanes H = loadTerm(w, kH, t), Z = loadTerm(w, kZ, t), S = loadTerm(w, kS, t);
  const Lanes E = loadTerm(w, kE, t), hc = loadTerm(w, kHcof, t);
  const FactorStep<Lanes> f =
      factorStep<Lanes>(p, D, F, B, H, Z, S, E, hc, loadTerm(w, kResidual, t), ucL, urL, ulL, vL,
                        ucR, urR, ulR, vR, ucC, urC, ulC, vC);
  const LanesF vN = lanes::rounded(f.v);
  const LanesF ucN = lanes::rounded(f.uc);
  const LanesF urN = lanes::rounded(f.ur);
  const LanesF ulN = lanes::rounded(f.ul);
  for (int r = 0; r < kLanes; ++r) {
    if (!active[r]) continue;
    v[n[r]] = vN[r];
    uc[n[r]] = ucN[r];
    ur[n[r]] = urN[r];
    ul[n[r]] = ulN[r];
  }
  c = {lanes::keepOr0(lanes::widened(ucN), active), lanes::keepOr0(lanes::widened(urN), active),
       lanes::keepOr0(lanes::widened(ulN), active), lanes::keepOr0(lanes::widened(vN), active)};
  return !lanes::anyZero(f.d, active);
}

// The rows `first`, `first` + step, ... (sweep positions, `rows` of them) of layer kk.
template <int Dir>
RowGroup rowGroup(const CellEquations& eq, int kk, int first, int step, int rows) {
  RowGroup g;
  g.rows = rows;
  for (int r = 0; r < kLanes; ++r) {
    g.row[r] = sweepRowAt<Dir>(eq, kk, first + step * std::min(r, rows - 1));
  }
  return g;
}

// Clears the factor and the intermediate values of `count` cells from `first`.
void clearScratch(const SipPass& s, std::size_t first, std::size_t count) {
  const std::size_t bytes = count * sizeof(float);
  std::memset(s.upperCol + first, 0, bytes);
  std::memset(s.upperRow + first, 0, bytes);
  std::memset(s.upperLay + first, 0, bytes);
  std::memset(s.change + first, 0, bytes);
}

// Forward pass in groups of rows, each group's rows cleared just before it is swept (while
// they are being brought into the cache anyway): every cell read as a preceding neighbour or
// as a stand-in for a missing one is then either done in this call or still 0. Returns false
// when a pivot came out zero (the ordered pass then names the first such cell).
template <int Dir>
bool forwardPass(const SipPass& s, const float* zeros, const GroupTerms& w) {
  const CellEquations& eq = s.eq;
  const int nc = eq.numCols, nr = eq.numRows;
  bool ok = true;
  for (int kk = 0; kk < eq.numLayers; ++kk) {
    for (int ii = 0; ii < nr; ii += kLanes) {
      const RowGroup g = rowGroup<Dir>(eq, kk, ii, 1, std::min(kLanes, nr - ii));
      for (int r = 0; r < g.rows; ++r) clearScratch(s, g.row[r].first, nc);
      prepareGroup(s, g, zeros, w);
      Carry c{};
      for (int t = 0; t < nc + kLanes - 1; ++t) ok &= forwardLanes(s, g, w, t, c);
    }
  }
  return ok;
}

// What the backward pass gathers beside the heads: the largest change and the running sum of
// head * 0, which stays 0 while every head is a finite number.
struct BackwardTally {
  LargestChange largest;
  double poison = 0.0;
};

// The largest change of the pass so far with the backward position of its row: rows are
// finished out of order, so a row's largest replaces the current one when it is strictly
// larger, or as large and earlier in backward order. The outcome is that of offering every
// cell in backward order.
struct RowOrderedLargest {
  LargestChange largest;
  std::size_t position = 0;

  void offer(const LargestChange& row, std::size_t rowPosition) {
    if (row.cell == kNoCell) return;
    if (largest.cell == kNoCell || row.magnitude > largest.magnitude ||
        (row.magnitude == largest.magnitude && rowPosition < position)) {
      largest = row;
      position = rowPosition;
    }
  }
};

// A row of the backward pass: its cells from `first`, its following row and layer as
// offsets (0 when outside the grid), and the buffer of its terms.
struct BackwardRow {
  std::size_t first;
  std::ptrdiff_t rowNext, layNext;
  double* t;
  std::size_t position;  // the row's place in backward order
};

// The terms of a row that do not depend on the following cell of the row,
// t = v - ur v(following row) - ul v(following layer), each term left out where that
// neighbour lies outside the grid.
template <bool HasRow, bool HasLay>
void backwardRowTerms(const float* __restrict v, const float* __restrict ur,
                      const float* __restrict ul, const float* __restrict vRow,
                      const float* __restrict vLay, double* __restrict t, int nc) {
  for (int j = 0; j < nc; ++j) {
    double x = v[j];
    if (HasRow) x -= static_cast<double>(ur[j]) * vRow[j];
    if (HasLay) x -= static_cast<double>(ul[j]) * vLay[j];
    t[j] = x;
  }
}

void backwardTerms(const SipPass& s, const BackwardRow& r) {
  const int nc = s.eq.numCols;
  const float* v = s.change + r.first;
  const float* ur = s.upperRow + r.first;
  const float* ul = s.upperLay + r.first;
  const float* vRow = v + r.rowNext;
  const float* vLay = v + r.layNext;
  if (r.rowNext != 0 && r.layNext != 0) {
    backwardRowTerms<true, true>(v, ur, ul, vRow, vLay, r.t, nc);
  } else if (r.rowNext != 0) {
    backwardRowTerms<true, false>(v, ur, ul, vRow, vLay, r.t, nc);
  } else if (r.layNext != 0) {
    backwardRowTerms<false, true>(v, ur, ul, vRow, vLay, r.t, nc);
  } else {
    backwardRowTerms<false, false>(v, ur, ul, vRow, vLay, r.t, nc);
  }
}

// The remaining term along the row, from the last column to the first, for R rows side by
// side: v = t - uc v(following column), the stored single-precision value carried on. A cell
// that is not active has its factor and its value still 0, so it stores and passes on +0.
template <int R>
void backwardChains(const SipPass& s, const BackwardRow* rows) {
  const int nc = s.eq.numCols;
  double x[R];
  for (int q = 0; q < R; ++q) x[q] = 0.0;
  for (int j = nc - 1; j >= 0; --j) {
    for (int q = 0; q < R; ++q) {
      const std::size_t n = rows[q].first + static_cast<std::size_t>(j);
      const float stored = static_cast<float>(rows[q].t[j] - s.upperCol[n] * x[q]);
      s.change[n] = stored;
      x[q] = stored;
    }
  }
}

// The heads of a finished row updated by its changes, and its largest change in backward
// order, over active cells.
LargestChange finishRow(const SipPass& s, const BackwardRow& r, double& poison) {
  const CellEquations& eq = s.eq;
  LargestChange largest;
  for (int j = eq.numCols - 1; j >= 0; --j) {
    const std::size_t n = r.first + static_cast<std::size_t>(j);
    if (eq.ibound[n] <= 0) continue;
    const double change = s.change[n];
    largest.offer(change, n);
    eq.head[n] += change;
    poison += eq.head[n] * 0.0;
  }
  return largest;
}

// Layers of the backward pass swept side by side, each one row behind the layer before it.
constexpr int kBackwardLayers = 4;

// Backward pass: the head changes in the reverse order of the forward pass, row by row. A
// row needs the row after it in its layer and the same row of the layer after it done: the
// layers of a group go side by side, each one row behind the one before, so every row finds
// them done and the numbers are those of the plain reverse order.
template <int Dir>
BackwardTally backwardPass(const SipPass& s, double* buffers) {
  const CellEquations& eq = s.eq;
  const int nl = eq.numLayers, nr = eq.numRows;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols);
  RowOrderedLargest largest;
  double poison = 0.0;
  for (int g0 = 0; g0 < nl; g0 += kBackwardLayers) {
    const int layers = std::min(kBackwardLayers, nl - g0);
    for (int step = 0; step < nr + layers - 1; ++step) {
      BackwardRow rows[kBackwardLayers];
      int count = 0;
      for (int q = 0; q < layers; ++q) {
        const int back = step - q;  // rows already done in this layer
        if (back < 0 || back >= nr) continue;
        const int kk = nl - 1 - (g0 + q), ii = nr - 1 - back;
        const SweepRow row = sweepRowAt<Dir>(eq, kk, ii);
        rows[count] = BackwardRow{row.first, row.rowNext, row.layNext, buffers + q * nc,
                                  static_cast<std::size_t>(g0 + q) * nr + back};
        backwardTerms(s, rows[count]);
        ++count;
      }
      switch (count) {
        case 1: backwardChains<1>(s, rows); break;
        case 2: backwardChains<2>(s, rows); break;
        case 3: backwardChains<3>(s, rows); break;
        default: backwardChains<kBackwardLayers>(s, rows); break;
      }
      for (int q = 0; q < count; ++q) largest.offer(finishRow(s, rows[q], poison), rows[q].position);
    }
  }
  return {largest.largest, poison};
}

// The group scratch, sized for the grid once (at allocate, or at the first call of a package
// that was given its arrays another way).
GroupTerms groupTerms(Sip& pkg, int numCols) {
  const std::size_t stride = groupStride(numCols);
  if (pkg.groupTerms.size() != stride * kLanes * kTermCount) sipSizeScratch(pkg, numCols);
  return {pkg.groupTerms.data(), stride};
}

// The row buffers of the backward pass, sized with the group scratch.
double* backwardBuffers(Sip& pkg, int numCols) {
  if (pkg.backwardTerms.size() != kBackwardLayers * static_cast<std::size_t>(numCols)) {
    sipSizeScratch(pkg, numCols);
  }
  return pkg.backwardTerms.data();
}

}  // namespace

void sipSizeScratch(Sip& pkg, int numCols) {
  const std::size_t cols = static_cast<std::size_t>(std::max(numCols, 0));
  pkg.groupTerms.assign(groupStride(numCols) * kLanes * kTermCount, 0.0);
  pkg.backwardTerms.assign(kBackwardLayers * cols, 0.0);
  pkg.zeroRow.assign(cols, 0.0f);
}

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
  readSolverRecord(sim, in, "SIP RECORD 1: MXITER, NUMBER OF ITERATION PARAMETERS", "(2I10)",
                   mxiter, count);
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
  sipSizeScratch(pkg, sim.numCols);
  writePoolUse(sim, before, {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY SIP')"});
}

void sipReadPrepare(Sim& sim, Sip& pkg) {
  UnitFile& list = sim.list();
  UnitFile& in = sim.units.at(sim.unitOf(kSIP));
  readSolverRecord(sim, in, "SIP RECORD 2: ACCELERATION, CLOSURE, SEED, PRINTOUT INTERVAL",
                   "(2F10.0,I10,F10.0,I10)", pkg.accelParam, pkg.headCloseCrit,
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
  const bool forwardSweep = sim.iterIndex % 2 == 1;
  const GroupTerms terms = groupTerms(pkg, s.eq.numCols);
  const float* zeros = pkg.zeroRow.data();
  const bool factored =
      forwardSweep ? forwardPass<1>(s, zeros, terms) : forwardPass<-1>(s, zeros, terms);
  if (!factored) {
    // Build the factor again in order, to stop at the first zero pivot of the sweep.
    clearScratch(s, 0, s.eq.numCells);
    if (forwardSweep) {
      forwardPassInOrder<1>(s);
    } else {
      forwardPassInOrder<-1>(s);
    }
  }
  double* rowTerms = backwardBuffers(pkg, s.eq.numCols);
  const BackwardTally tally =
      forwardSweep ? backwardPass<1>(s, rowTerms) : backwardPass<-1>(s, rowTerms);
  finishOuterIteration(sim, kName, s.eq, tally.poison, tally.largest, pkg.headCloseCrit,
                       pkg.changePrintInterval, pkg.maxChangeByIter, pkg.maxChangeCellByIter);
}

}  // namespace aq
