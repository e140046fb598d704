#include "solvers/sip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/pool_use.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/layer_sweep.h"
#include "solvers/sip_lanes.h"
#include "solvers/solver.h"

// A kernel compiled for two instruction sets passes four-wide vectors in registers in one and
// in memory in the other, so every helper that takes or returns one is always inlined: such a
// vector never crosses a call, whatever the build's optimisation.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// The terms of one value (double) or of neighbouring values of a row (a vector of two, four or
// eight), loaded from the single-precision arrays widened and from the double-precision heads:
// the singles are loaded as one vector and widened lane by lane, which is one instruction.
template <class V>
[[gnu::always_inline]] inline V widenedAt(const float* x) {
  if constexpr (std::is_same_v<V, double>) {
    return *x;
  } else {
    float narrow __attribute__((vector_size(sizeof(V) / 2)));
    std::memcpy(&narrow, x, sizeof narrow);
    return lanes::widenLanes<V>(narrow);
  }
}
template <class V>
[[gnu::always_inline]] inline V loadAt(const double* x) {
  V v;
  std::memcpy(&v, x, sizeof v);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void storeAt(double* x, V v) {
  std::memcpy(x, &v, sizeof v);
}

// What the factor step of a row's cell takes from its row, its preceding row (R) and its
// preceding layer (L): a neighbour outside the grid has conductance 0, its head is the cell's
// own and its factor entries the zeros of `zeros`.
struct ForwardRowIn {
  const float* right;
  const float *toB, *toH, *toZ, *toS;
  const float* hcof;
  const float* rhs;
  const double *h, *hB, *hH, *hZ, *hS;
  const float *ucL, *urL, *ulL, *vL;
  const float *ucR, *urR, *ulR, *vR;
};

ForwardRowIn forwardRowIn(const SipPass& s, const SweepRow& row, const float* zeros) {
  const CellEquations& eq = s.eq;
  const std::size_t n = row.first;
  auto from = [&](const float* x, std::ptrdiff_t offset) {
    return offset != 0 ? x + n + offset : zeros;
  };
  ForwardRowIn in;
  in.right = eq.condRight + n;
  in.toB = row.toRowPrev ? row.toRowPrev : zeros;
  in.toH = row.toRowNext ? row.toRowNext : zeros;
  in.toZ = row.toLayPrev ? row.toLayPrev : zeros;
  in.toS = row.toLayNext ? row.toLayNext : zeros;
  in.hcof = eq.hcof + n;
  in.rhs = eq.rhs + n;
  in.h = eq.head + n;
  in.hB = in.h + row.rowPrev;
  in.hH = in.h + row.rowNext;
  in.hZ = in.h + row.layPrev;
  in.hS = in.h + row.layNext;
  in.ucL = from(s.upperCol, row.layPrev);
  in.urL = from(s.upperRow, row.layPrev);
  in.ulL = from(s.upperLay, row.layPrev);
  in.vL = from(s.change, row.layPrev);
  in.ucR = from(s.upperCol, row.rowPrev);
  in.urR = from(s.upperRow, row.rowPrev);
  in.ulR = from(s.upperLay, row.rowPrev);
  in.vR = from(s.change, row.rowPrev);
  return in;
}

// The part of a cell's factor step that does not depend on the cell before it in the row.
// With w = 1 + p (ul + ur) of the cell before it (C), its weight is c = D / w; the step is
// carried over the common denominator w, so that the pivot d and the quotients need one
// division: d w = (K - D uc) + (K + D) p (ul + ur), with K = E + hcof - a ul(L) - b ur(R)
// + p (a ur(L) + a uc(L) + b uc(R) + b ul(R)) the pivot's terms of the preceding layer and row.
// Every term is held multiplied by the denominators of a and b as well (see rowPart), which
// leaves the quotients as they are. D here is that product; p D and (K + D) p are formed where
// the step is taken, which is cheaper than storing them.
template <class V>
struct RowPart {
  V D, K, vNum, ucNum, Hr, Sr;
};
inline constexpr int kRowPartCount = 6;

// The row part of a cell stored as term k at out[k * stride], and read back.
template <class V>
[[gnu::always_inline]] inline void storeRowPart(const RowPart<V>& t, double* out,
                                                std::size_t stride) {
  const V values[kRowPartCount] = {t.D, t.K, t.vNum, t.ucNum, t.Hr, t.Sr};
  for (int k = 0; k < kRowPartCount; ++k) storeAt<V>(out + k * stride, values[k]);
}

template <class Load>
[[gnu::always_inline]] inline auto rowPartFrom(Load&& term) {
  return RowPart<decltype(term(0))>{term(0), term(1), term(2), term(3), term(4), term(5)};
}

// The row part at column j; D and F are the conductances toward the preceding and following
// column and hD, hF the heads there (0 and the cell's own head toward a column outside the
// grid). The diagonal sum and the residual are those of the cell's equation at the current
// heads.
template <class V>
[[gnu::always_inline]] inline RowPart<V> rowPart(const ForwardRowIn& in, double p, double accel,
                                                 int j, V D, V F, V hD, V hF) {
  const V B = widenedAt<V>(in.toB + j), H = widenedAt<V>(in.toH + j);
  const V Z = widenedAt<V>(in.toZ + j), S = widenedAt<V>(in.toS + j);
  const V E = diagonalSum(D, F, B, H, Z, S);
  const V hc = widenedAt<V>(in.hcof + j);
  const V res = cellResidual<V>(widenedAt<V>(in.rhs + j), D, F, B, H, Z, S, E, hc,
                                loadAt<V>(in.h + j), hD, hF, loadAt<V>(in.hB + j),
                                loadAt<V>(in.hH + j), loadAt<V>(in.hZ + j), loadAt<V>(in.hS + j));
  const V ucL = widenedAt<V>(in.ucL + j), urL = widenedAt<V>(in.urL + j);
  const V ulL = widenedAt<V>(in.ulL + j), vL = widenedAt<V>(in.vL + j);
  const V ucR = widenedAt<V>(in.ucR + j), urR = widenedAt<V>(in.urR + j);
  const V ulR = widenedAt<V>(in.ulR + j), vR = widenedAt<V>(in.vR + j);
  // a and b below are Z / wa and B / wb times wa wb, and every other term is carried
  // multiplied by wa wb too: no division here.
  const V wa = 1.0 + p * (urL + ucL);
  const V wb = 1.0 + p * (ulR + ucR);
  const V W = wa * wb;
  const V a = Z * wb, b = B * wa;
  const V Dw = D * W;
  const V K = ((hc + E) * W - a * ulL - b * urR) + p * (a * urL + a * ucL + b * ucR + b * ulR);
  return {Dw,
          K,
          accel * res * W - a * vL - b * vR,
          F * W - p * (b * ucR + a * ucL),
          H * W - p * (a * urL),
          S * W - p * (b * ulR)};
}

// The row part of column j, whatever the column: the edges lack a neighbour.
template <class V>
RowPart<V> rowPartAt(const ForwardRowIn& in, double p, double accel, int j, int nc);
template <>
inline RowPart<double> rowPartAt<double>(const ForwardRowIn& in, double p, double accel, int j,
                                         int nc) {
  const bool before = j > 0, after = j < nc - 1;
  return rowPart<double>(in, p, accel, j, before ? in.right[j - 1] : 0.0,
                         after ? in.right[j] : 0.0, in.h[before ? j - 1 : j],
                         in.h[after ? j + 1 : j]);
}

// The factor step's remaining part, with the stored values of the cell before it in the row
// (C): the pivot times the step's denominators, and the intermediate value and upper-factor
// coefficients of the cell, the four quotients sharing one reciprocal.
template <class V>
struct CellFactor {
  V dw, v, uc, ur, ul;  // before they are stored in single precision
};

template <class V>
[[gnu::always_inline]] inline CellFactor<V> chainStep(const RowPart<V>& t, double p, V ucC,
                                                      V urC, V ulC, V vC) {
  const V pD = p * t.D, KDp = (t.K + t.D) * p;
  const V s = ulC + urC;
  // The terms that wait on the cell before it last, so that the pivot is ready sooner.
  const V dw = (t.K - t.D * ucC) + KDp * s;
  const V g = 1.0 / dw;
  const V w = 1.0 + p * s;
  return {dw, (t.vNum * w - t.D * vC) * g, t.ucNum * w * g, (t.Hr * w - pD * urC) * g,
          (t.Sr * w - pD * ulC) * g};
}

// Forward pass at one cell, for the ordered pass: the same arithmetic as the row-by-row pass.
// Returns false on a zero pivot.
template <int Dir>
bool forwardCell(const SipPass& s, const SweepRow& row, const float* zeros, int j) {
  const CellEquations& eq = s.eq;
  const std::size_t n = row.first + j;
  if (eq.ibound[n] <= 0) return true;
  const RowPart<double> t = rowPartAt<double>(forwardRowIn(s, row, zeros), s.param,
                                              s.accel, j, eq.numCols);
  const bool before = j > 0;
  const CellFactor<double> f = chainStep<double>(
      t, s.param, before ? s.upperCol[n - 1] : 0.0, before ? s.upperRow[n - 1] : 0.0,
      before ? s.upperLay[n - 1] : 0.0, before ? s.change[n - 1] : 0.0);
  if (f.dw == 0.0) return false;
  s.change[n] = static_cast<float>(f.v);
  s.upperCol[n] = static_cast<float>(f.uc);
  s.upperRow[n] = static_cast<float>(f.ur);
  s.upperLay[n] = static_cast<float>(f.ul);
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
void forwardPassInOrder(const SipPass& s, const float* zeros) {
  const CellEquations& eq = s.eq;
  for (int kk = 0; kk < eq.numLayers; ++kk) {
    for (int ii = 0; ii < eq.numRows; ++ii) {
      const SweepRow row = sweepRowAt<Dir>(eq, kk, ii);
      for (int j = 0; j < eq.numCols; ++j) {
        if (!forwardCell<Dir>(s, row, zeros, j)) {
          const GridCell c = eq.cellOf(row.first + j);
          stopZeroPivot(c.layer, c.row, c.col);
        }
      }
    }
  }
}

// The row parts of inner columns from j, as many vectors of V (two, four or eight values) as
// fit before the last column, into `out`; returns the column after them. Always inlined, so
// that it is compiled for the instruction set of the kernel that calls it.
template <class V>
[[gnu::always_inline]] inline int storeInnerRowParts(const SipPass& s, const ForwardRowIn& in,
                                                     double* out, int j) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  const int nc = s.eq.numCols;
  const std::size_t stride = static_cast<std::size_t>(nc);
  for (; j + kLanes <= nc - 1; j += kLanes) {
    storeRowPart(rowPart<V>(in, s.param, s.accel, j, widenedAt<V>(in.right + j - 1),
                            widenedAt<V>(in.right + j), loadAt<V>(in.h + j - 1),
                            loadAt<V>(in.h + j + 1)),
                 out + j, stride);
  }
  return j;
}

// The row parts of a whole row into `out` (term k of column j at out[k * numCols + j]): the
// inner columns eight, four and two at a time, then the rest one by one.
AQ_WIDEST_KERNEL void storeRowParts(const SipPass& s, const ForwardRowIn& in, double* out) {
  const int nc = s.eq.numCols;
  const std::size_t stride = static_cast<std::size_t>(nc);
  int j = storeInnerRowParts<lanes::Oct>(s, in, out, 1);
  j = storeInnerRowParts<lanes::Quad>(s, in, out, j);
  j = storeInnerRowParts<lanes::Pair>(s, in, out, j);
  for (; j < nc - 1; ++j) {
    storeRowPart(rowPartAt<double>(in, s.param, s.accel, j, nc), out + j, stride);
  }
  storeRowPart(rowPartAt<double>(in, s.param, s.accel, 0, nc), out, stride);
  if (nc > 1) {
    storeRowPart(rowPartAt<double>(in, s.param, s.accel, nc - 1, nc), out + (nc - 1), stride);
  }
}

// The cache lines of the rows that the next step of the sweep takes in the layers of this one
// and that come from memory: the conductances, storage and source terms, statuses, and the
// heads of the rows beyond them, and the factor and intermediate values the step will write
// (a line written without being held must first be fetched). The chains of a step wait on
// their own arithmetic and leave the memory system idle, so they ask for these lines as they
// go, a few each column, and the next step's row parts find them in the cache.
struct LinesAhead {
  static constexpr std::uintptr_t kCacheLine = 64;
  static constexpr int kMostRows = kSweepLayers * 12;  // at most twelve for each row of a step
  std::uintptr_t rowStart[kMostRows];  // the first line each row touches
  int rowLines[kMostRows];
  int rows = 0, total = 0, perColumn = 0;
  int row = 0, line = 0;  // the next line to ask for

  void addRow(const void* first, std::size_t bytes) {
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    rowStart[rows] = at & ~(kCacheLine - 1);
    rowLines[rows] = static_cast<int>((at + bytes - rowStart[rows] + kCacheLine - 1) / kCacheLine);
    total += rowLines[rows++];
  }
  // The lines spread evenly over the columns of a row; asks for those due at the next column.
  void spreadOver(int numCols) { perColumn = (total + numCols - 1) / numCols; }
  void askNext() {
    for (int k = 0; k < perColumn && row < rows; ++k) {
      __builtin_prefetch(reinterpret_cast<const void*>(rowStart[row] + line * kCacheLine), 0, 2);
      if (++line == rowLines[row]) {
        ++row;
        line = 0;
      }
    }
  }
};

template <int Dir>
LinesAhead forwardLinesAhead(const SipPass& s, const SweepRow* rows, int count) {
  const CellEquations& eq = s.eq;
  LinesAhead ahead;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols);
  const std::size_t floats = nc * sizeof(float), doubles = nc * sizeof(double);
  for (int q = 0; q < count; ++q) {
    const SweepRow& r = rows[q];
    if (r.rowNext == 0) continue;  // the layer's last row in sweep order
    const std::size_t n = r.first + r.rowNext;
    ahead.addRow(eq.condRight + n, floats);
    ahead.addRow(eq.condFront + n, floats);
    ahead.addRow(eq.condLower + n, floats);
    ahead.addRow(eq.hcof + n, floats);
    ahead.addRow(eq.rhs + n, floats);
    ahead.addRow(eq.ibound + n, floats);
    const int i = static_cast<int>((n % eq.layerCells) / nc);
    const bool rowBeyond = Dir > 0 ? i + 1 < eq.numRows : i > 0;
    if (rowBeyond) ahead.addRow(eq.head + (n + r.rowNext), doubles);
    if (r.layNext != 0) ahead.addRow(eq.head + (n + r.layNext), doubles);
    ahead.addRow(s.change + n, floats);
    ahead.addRow(s.upperCol + n, floats);
    ahead.addRow(s.upperRow + n, floats);
    ahead.addRow(s.upperLay + n, floats);
  }
  ahead.spreadOver(eq.numCols);
  return ahead;
}

// A row of the forward pass ready for its chain: where its cells are and its row parts.
struct ForwardRow {
  std::size_t first;
  const double* parts;
};

// The row parts of the rows of a step taken two rows to a pair vector.
struct PairRows {
  const ForwardRow* rows;
  std::size_t stride;

  // Term k of column j of the two rows of pair i.
  lanes::Pair part(int i, int k, int j) const {
    const std::size_t at = k * stride + static_cast<std::size_t>(j);
    return lanes::Pair{rows[2 * i].parts[at], rows[2 * i + 1].parts[at]};
  }
};

// A chain value of a vector of rows (V: a pair or four of them) stored in single precision at
// cells n, +0 where the cell is not active (the lane is cleared before it is narrowed), and
// carried on widened.
template <class V, class Mask>
[[gnu::always_inline]] inline V keepLanes(V x, Mask active, float* out, const std::size_t* n) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  float stored __attribute__((vector_size(sizeof(V) / 2)));
  stored = __builtin_convertvector(reinterpret_cast<V>(reinterpret_cast<Mask>(x) & active),
                                   decltype(stored));
  for (int q = 0; q < kLanes; ++q) out[n[q]] = stored[q];
  return lanes::widenLanes<V>(stored);
}

// The factor steps along the rows of a step side by side, two rows to a pair vector and a
// last row on its own, each carrying the stored values of the cell before it (+0 for a cell
// that is not active, as it stores). Returns false when an active cell's pivot came out 0.
template <int Pairs, bool Single>
bool forwardChains(const SipPass& s, const ForwardRow* rows, LinesAhead& ahead) {
  using lanes::Pair;
  using lanes::PairMask;
  const CellEquations& eq = s.eq;
  const int nc = eq.numCols;
  const std::size_t stride = static_cast<std::size_t>(nc);
  const double p = s.param;
  const PairRows pairs{rows, stride};
  Pair uc[Pairs + 1], ur[Pairs + 1], ul[Pairs + 1], v[Pairs + 1];
  for (int i = 0; i <= Pairs; ++i) uc[i] = ur[i] = ul[i] = v[i] = Pair{0.0, 0.0};
  double ucS = 0, urS = 0, ulS = 0, vS = 0;
  PairMask zeroPivot = {0, 0};
  bool zeroSingle = false;
  for (int j = 0; j < nc; ++j) {
    ahead.askNext();
    for (int i = 0; i < Pairs; ++i) {
      const RowPart<Pair> part = rowPartFrom([&](int k) { return pairs.part(i, k, j); });
      const CellFactor<Pair> f = chainStep<Pair>(part, p, uc[i], ur[i], ul[i], v[i]);
      const std::size_t n[2] = {rows[2 * i].first + j, rows[2 * i + 1].first + j};
      const PairMask active = {eq.ibound[n[0]] > 0 ? -1LL : 0LL, eq.ibound[n[1]] > 0 ? -1LL : 0LL};
      zeroPivot |= (f.dw == 0.0) & active;
      v[i] = keepLanes(f.v, active, s.change, n);
      uc[i] = keepLanes(f.uc, active, s.upperCol, n);
      ur[i] = keepLanes(f.ur, active, s.upperRow, n);
      ul[i] = keepLanes(f.ul, active, s.upperLay, n);
    }
    if (Single) {
      const double* t = rows[2 * Pairs].parts + j;
      const RowPart<double> part = rowPartFrom([&](int k) { return t[k * stride]; });
      const CellFactor<double> f = chainStep<double>(part, p, ucS, urS, ulS, vS);
      const std::size_t n = rows[2 * Pairs].first + j;
      const bool active = eq.ibound[n] > 0;
      zeroSingle |= active && f.dw == 0.0;
      auto kept = [&](double x) { return active ? static_cast<float>(x) : 0.0f; };
      s.change[n] = kept(f.v);
      s.upperCol[n] = kept(f.uc);
      s.upperRow[n] = kept(f.ur);
      s.upperLay[n] = kept(f.ul);
      vS = s.change[n];
      ucS = s.upperCol[n];
      urS = s.upperRow[n];
      ulS = s.upperLay[n];
    }
  }
  return (zeroPivot[0] | zeroPivot[1]) == 0 && !zeroSingle;
}

// Term k of column j of four rows of a step, one row to a lane of a four-wide vector.
struct QuadRows {
  const ForwardRow* rows;
  std::size_t stride;
  int j;

  [[gnu::always_inline]] lanes::Quad operator()(int k) const {
    const std::size_t at = k * stride + static_cast<std::size_t>(j);
    return lanes::Quad{rows[0].parts[at], rows[1].parts[at], rows[2].parts[at], rows[3].parts[at]};
  }
};

using lanes::QuadMask;
using lanes::QuadMaskF;

// The factor steps along the four rows of a full step side by side, one row to a lane of a
// four-wide vector: the same arithmetic as forwardChains, each row carrying the stored values
// of the cell before it. Returns false when an active cell's pivot came out 0.
AQ_WIDE_KERNEL bool forwardChainsQuad(const SipPass& s, const ForwardRow* rows,
                                      LinesAhead& ahead) {
  using lanes::Quad;
  const CellEquations& eq = s.eq;
  const int nc = eq.numCols;
  const std::size_t stride = static_cast<std::size_t>(nc);
  const double p = s.param;
  Quad uc = {0.0, 0.0, 0.0, 0.0}, ur = uc, ul = uc, v = uc;
  QuadMask zeroPivot = {0, 0, 0, 0};
  for (int j = 0; j < nc; ++j) {
    ahead.askNext();
    const RowPart<Quad> part = rowPartFrom(QuadRows{rows, stride, j});
    const CellFactor<Quad> f = chainStep<Quad>(part, p, uc, ur, ul, v);
    std::size_t n[4];
    for (int q = 0; q < 4; ++q) n[q] = rows[q].first + static_cast<std::size_t>(j);
    // The four cells' status compared at once, and the mask widened for the double lanes.
    const QuadMaskF status = {eq.ibound[n[0]], eq.ibound[n[1]], eq.ibound[n[2]], eq.ibound[n[3]]};
    const QuadMaskF activeF = status > 0;
    const QuadMask active = lanes::widenLanes<QuadMask>(activeF);
    zeroPivot |= (f.dw == 0.0) & active;
    v = keepLanes(f.v, active, s.change, n);
    uc = keepLanes(f.uc, active, s.upperCol, n);
    ur = keepLanes(f.ur, active, s.upperRow, n);
    ul = keepLanes(f.ul, active, s.upperLay, n);
  }
  return (zeroPivot[0] | zeroPivot[1] | zeroPivot[2] | zeroPivot[3]) == 0;
}

// Forward pass row by row in the order of forEachSweepStep: the row parts of every row of a
// step and then their chains (the four rows of a full step in one four-wide vector, the rows
// of a step at a group's edge in pairs); the numbers are those of the ordered pass. Every cell
// of a row is written (0 where it is not active), so nothing needs clearing beforehand.
// Returns false when a pivot came out 0 (the ordered pass then names the first such cell).
template <int Dir>
bool forwardPass(const SipPass& s, const float* zeros, double* buffers) {
  const CellEquations& eq = s.eq;
  const std::size_t rowParts = kRowPartCount * static_cast<std::size_t>(eq.numCols);
  bool ok = true;
  ForwardRow rows[kSweepLayers];
  SweepRow sweep[kSweepLayers];
  forEachSweepStep(
      eq.numLayers, eq.numRows,
      [&](int slot, int q, int kk, int ii) {
        sweep[slot] = sweepRowAt<Dir>(eq, kk, ii);
        double* parts = buffers + q * rowParts;
        storeRowParts(s, forwardRowIn(s, sweep[slot], zeros), parts);
        rows[slot] = ForwardRow{sweep[slot].first, parts};
      },
      [&](int count) {
        LinesAhead ahead = forwardLinesAhead<Dir>(s, sweep, count);
        if (count == 4) {
          ok &= forwardChainsQuad(s, rows, ahead);
          return;
        }
        // Two rows to a pair vector and an odd one on its own.
        withRowCount(count,
                     [&]<int R>() { ok &= forwardChains<R / 2, R % 2 == 1>(s, rows, ahead); });
      });
  return ok;
}

// The row scratch of the two passes: the row parts of the forward pass for each layer swept
// side by side (the backward pass needs less).
std::size_t rowScratchSize(int numCols) {
  return kSweepLayers * kRowPartCount * static_cast<std::size_t>(std::max(numCols, 0));
}

// Clears the factor and the intermediate values of `count` cells from `first`.
void clearScratch(const SipPass& s, std::size_t first, std::size_t count) {
  const std::size_t bytes = count * sizeof(float);
  std::memset(s.upperCol + first, 0, bytes);
  std::memset(s.upperRow + first, 0, bytes);
  std::memset(s.upperLay + first, 0, bytes);
  std::memset(s.change + first, 0, bytes);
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
  std::ptrdiff_t rowBefore;  // the row the pass takes next in this layer (0: none)
  double* t;
  std::size_t position;  // the row's place in backward order
};

// The terms of a row that do not depend on the following cell of the row,
// t = v - ur v(following row) - ul v(following layer), each term left out where that
// neighbour lies outside the grid.
template <bool HasRow, bool HasLay>
AQ_WIDE_KERNEL void backwardRowTerms(const float* __restrict v, const float* __restrict ur,
                      const float* __restrict ul, const float* __restrict vRow,
                      const float* __restrict vLay, double* __restrict t, int nc) {
  for (int j = 0; j < nc; ++j) {
    double x = v[j];
    if (HasRow) x -= static_cast<double>(ur[j]) * vRow[j];
    if (HasLay) x -= static_cast<double>(ul[j]) * vLay[j];
    t[j] = x;
  }
}

// The lines of the rows the backward pass takes next in the layers of a step, that come from
// memory: the factor, the intermediate values, the statuses and the heads.
LinesAhead backwardLinesAhead(const SipPass& s, const BackwardRow* rows, int count) {
  LinesAhead ahead;
  const std::size_t nc = static_cast<std::size_t>(s.eq.numCols);
  const std::size_t floats = nc * sizeof(float);
  for (int q = 0; q < count; ++q) {
    if (rows[q].rowBefore == 0) continue;
    const std::size_t n = rows[q].first + rows[q].rowBefore;
    ahead.addRow(s.change + n, floats);
    ahead.addRow(s.upperCol + n, floats);
    ahead.addRow(s.upperRow + n, floats);
    ahead.addRow(s.upperLay + n, floats);
    ahead.addRow(s.eq.ibound + n, floats);
    ahead.addRow(s.eq.head + n, nc * sizeof(double));
  }
  ahead.spreadOver(s.eq.numCols);
  return ahead;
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
// What else a cell needs does not feed the chain: each finished row does it four columns at
// a time (applyRowChanges).
template <int R>
void backwardChains(const SipPass& s, const BackwardRow* rows, LinesAhead& ahead) {
  const int nc = s.eq.numCols;
  double x[R];
  for (int q = 0; q < R; ++q) x[q] = 0.0;
  for (int j = nc - 1; j >= 0; --j) {
    ahead.askNext();
    for (int q = 0; q < R; ++q) {
      const std::size_t n = rows[q].first + static_cast<std::size_t>(j);
      const float stored = static_cast<float>(rows[q].t[j] - s.upperCol[n] * x[q]);
      s.change[n] = stored;
      x[q] = stored;
    }
  }
}

// The larger of two candidates for a row's largest change: the larger magnitude, or of two
// as large the later column, which the backward pass meets first.
inline void keepLarger(LargestChange& best, double magnitude, double value, std::size_t cell) {
  if (magnitude > best.magnitude || (magnitude == best.magnitude && cell > best.cell)) {
    best = {magnitude, value, cell};
  }
}

// A finished row of the backward pass, whose changes are at `change`: each active cell's head
// takes its change. Returns the row's largest change as offering its active cells from the
// last column to the first gives it, and adds head * 0 over them to `finite` (0 while every
// head is a finite number). The columns below the last multiple of four go four at a time,
// each lane keeping its own largest; the lanes and the columns above are then compared.
AQ_WIDE_KERNEL LargestChange applyRowChanges(const float* __restrict change,
                                             const std::int32_t* __restrict ibound,
                                             double* __restrict head, std::size_t first,
                                             int nc, double& finite) {
  using lanes::Quad;
  using lanes::QuadF;
  using lanes::QuadMask;
  using lanes::QuadMaskF;
  const int whole = nc / 4 * 4;
  LargestChange best;  // none yet: magnitude -1, so any change offered is larger
  for (int j = nc - 1; j >= whole; --j) {
    if (ibound[j] <= 0) continue;
    const double x = change[j];
    head[j] += x;
    finite += head[j] * 0.0;
    keepLarger(best, std::fabs(x), x + 0.0, first + static_cast<std::size_t>(j));
  }
  Quad laneBest = {-1.0, -1.0, -1.0, -1.0}, sum = {0.0, 0.0, 0.0, 0.0};
  QuadMask laneColumn = {0, 0, 0, 0};
  const QuadMask lane = {0, 1, 2, 3};
  const QuadMask magnitudeBits = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                                  0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  for (int j = whole - 4; j >= 0; j -= 4) {
    QuadF narrow;
    std::memcpy(&narrow, change + j, sizeof narrow);
    QuadMaskF status;
    std::memcpy(&status, ibound + j, sizeof status);
    const Quad x = lanes::widenLanes<Quad>(narrow);
    const QuadMask active = lanes::widenLanes<QuadMask>(status > 0);
    const Quad h = loadAt<Quad>(head + j);
    const Quad moved = active ? h + x : h;
    storeAt<Quad>(head + j, moved);
    sum += reinterpret_cast<Quad>(reinterpret_cast<QuadMask>(moved * 0.0) & active);
    const Quad magnitude = reinterpret_cast<Quad>(reinterpret_cast<QuadMask>(x) & magnitudeBits);
    const QuadMask larger = (magnitude > laneBest) & active;
    laneBest = larger ? magnitude : laneBest;
    laneColumn = larger ? lane + j : laneColumn;
  }
  for (int q = 0; q < 4; ++q) {
    finite += sum[q];
    if (laneBest[q] < 0.0) continue;
    const auto j = static_cast<std::size_t>(laneColumn[q]);
    keepLarger(best, laneBest[q], static_cast<double>(change[j]) + 0.0, first + j);
  }
  return best;
}

// Backward pass: the head changes in the reverse order of the forward pass, row by row in
// the order of forEachSweepStep taken from the last layer and row, so that every row finds
// done the row after it and the same row of the layer after it: the numbers are those of the
// plain reverse order.
template <int Dir>
BackwardTally backwardPass(const SipPass& s, double* buffers) {
  const CellEquations& eq = s.eq;
  const int nl = eq.numLayers, nr = eq.numRows;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols);
  RowOrderedLargest largest;
  double poison = 0.0;
  BackwardRow rows[kSweepLayers];
  forEachSweepStep(
      nl, nr,
      [&](int slot, int q, int kk, int back) {  // back: rows already done in this layer
        const SweepRow row = sweepRowAt<Dir>(eq, nl - 1 - kk, nr - 1 - back);
        rows[slot] = BackwardRow{row.first, row.rowNext, row.layNext, row.rowPrev,
                                 buffers + q * nc, static_cast<std::size_t>(kk) * nr + back};
        backwardTerms(s, rows[slot]);
      },
      [&](int count) {
        LinesAhead ahead = backwardLinesAhead(s, rows, count);
        withRowCount(count, [&]<int R>() { backwardChains<R>(s, rows, ahead); });
        for (int q = 0; q < count; ++q) {
          const std::size_t n = rows[q].first;
          largest.offer(applyRowChanges(s.change + n, eq.ibound + n, eq.head + n, n,
                                        eq.numCols, poison),
                        rows[q].position);
        }
      });
  return {largest.largest, poison};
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
  pkg.rowTerms.assign(rowScratchSize(sim.numCols), 0.0);
  pkg.zeroRow.assign(static_cast<std::size_t>(std::max(sim.numCols, 0)), 0.0f);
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
  double* rowTerms = pkg.rowTerms.data();
  const float* zeros = pkg.zeroRow.data();
  const bool factored =
      forwardSweep ? forwardPass<1>(s, zeros, rowTerms) : forwardPass<-1>(s, zeros, rowTerms);
  if (!factored) {
    // Build the factor again in order, to stop at the first zero pivot of the sweep.
    clearScratch(s, 0, s.eq.numCells);
    if (forwardSweep) {
      forwardPassInOrder<1>(s, zeros);
    } else {
      forwardPassInOrder<-1>(s, zeros);
    }
  }
  const BackwardTally tally =
      forwardSweep ? backwardPass<1>(s, rowTerms) : backwardPass<-1>(s, rowTerms);
  finishOuterIteration(sim, kName, s.eq, tally.poison, tally.largest, pkg.headCloseCrit,
                       pkg.changePrintInterval, pkg.maxChangeByIter, pkg.maxChangeCellByIter);
}

}  // namespace aq
