#include "solvers/pcg_matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "io/layout.h"
#include "io/stop.h"
#include "solvers/layer_sweep.h"

namespace aq {

namespace {

// The six conductances of a cell and the indices of its neighbours. A neighbour outside the
// grid has conductance 0 and the cell's own index, so a term C * x(m) simply adds 0.
struct Stencil {
  float cu, cb, cl, cr, cf, cd;
  std::size_t u, b, l, r, f, d;
};

// The value at an active cell, +0 elsewhere: a select on the bits, so that a loop computing
// the value for every cell can be vectorized.
inline float atActive(float value, std::int32_t ibound) {
  const std::uint32_t keep = ibound > 0 ? 0xFFFFFFFFu : 0u;
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) & keep);
}

// Calls op(n, stencil) for every cell in grid order. Once the conductances across the last
// column and the last row are zero, a row and a column neighbour may be taken from the next
// or previous row or layer (the conductance toward it is 0); only the layer neighbours and
// the two ends of the grid need their own treatment.
template <bool Above, bool Below, class Op>
void stencilSpan(const CellEquations& eq, std::size_t n0, std::size_t n1, Op& op) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const float* right = eq.condRight;
  const float* front = eq.condFront;
  const float* lower = eq.condLower;
  for (std::size_t n = n0; n < n1; ++n) {
    op(n, Stencil{Above ? lower[n - ls] : 0.0f, front[n - nc], right[n - 1], right[n], front[n],
                  Below ? lower[n] : 0.0f, Above ? n - ls : n, n - nc, n - 1, n + 1, n + nc,
                  Below ? n + ls : n});
  }
}

// The conductances of a cell, 0 toward a neighbour outside the grid, for the loops that must
// follow the grid exactly (the set-up before the edge conductances are cleared, and the rows
// at the two ends of the grid).
Stencil checkedStencil(const CellEquations& eq, int k, int i, int j, std::size_t n) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  Stencil s{0, 0, 0, 0, 0, 0, n, n, n, n, n, n};
  if (k > 0) s.cu = eq.condLower[n - ls], s.u = n - ls;
  if (i > 0) s.cb = eq.condFront[n - nc], s.b = n - nc;
  if (j > 0) s.cl = eq.condRight[n - 1], s.l = n - 1;
  if (j < eq.numCols - 1) s.cr = eq.condRight[n], s.r = n + 1;
  if (i < eq.numRows - 1) s.cf = eq.condFront[n], s.f = n + nc;
  if (k < eq.numLayers - 1) s.cd = eq.condLower[n], s.d = n + ls;
  return s;
}

template <class Op>
void stencilRowChecked(const CellEquations& eq, int k, int i, Op& op) {
  const std::size_t first = k * eq.layerCells + static_cast<std::size_t>(i) * eq.numCols;
  for (int j = 0; j < eq.numCols; ++j) op(first + j, checkedStencil(eq, k, i, j, first + j));
}

// Calls op(n, stencil) for every cell of layer k (0-based) in grid order; the cells away from
// the first row of the grid and the last row of the grid go to span.template run<Above,
// Below>(a, b) instead, a span of cells with a layer above or below as the flags say.
template <class Op, class Span>
void forEachLayerSpan(const CellEquations& eq, int k, Op& op, Span& span) {
  const int nl = eq.numLayers, nr = eq.numRows;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  {
    std::size_t a = k * ls, b = a + ls;
    const bool firstRowChecked = k == 0;
    const bool lastRowChecked = k == nl - 1 && !(k == 0 && nr == 1);
    if (firstRowChecked) {
      stencilRowChecked(eq, k, 0, op);
      a += nc;
    }
    if (lastRowChecked) b -= nc;
    if (a < b) {
      const bool above = k > 0, below = k < nl - 1;
      if (above && below) span.template run<true, true>(a, b);
      else if (above) span.template run<true, false>(a, b);
      else if (below) span.template run<false, true>(a, b);
      else span.template run<false, false>(a, b);
    }
    if (lastRowChecked) stencilRowChecked(eq, k, nr - 1, op);
  }
}

template <class Op>
struct PlainSpan {
  const CellEquations& eq;
  Op& op;
  template <bool Above, bool Below>
  void run(std::size_t a, std::size_t b) {
    stencilSpan<Above, Below>(eq, a, b, op);
  }
};

// Calls op(n, stencil) for every cell of layer k (0-based) in grid order.
template <class Op>
void forEachLayerStencil(const CellEquations& eq, int k, Op& op) {
  PlainSpan<Op> span{eq, op};
  forEachLayerSpan(eq, k, op, span);
}

template <class Op>
void forEachStencil(const CellEquations& eq, Op&& op) {
  for (int k = 0; k < eq.numLayers; ++k) forEachLayerStencil(eq, k, op);
}


[[noreturn]] void stopNotScalable(const CellEquations& eq, std::size_t n) {
  const GridCell c = eq.cellOf(n);
  throw Stop(formatMessage("(1X/1X,'DIAGONAL OF THE CELL EQUATION IS NOT NEGATIVE AT LAYER',I3,"
                           "',  ROW',I4,',  COLUMN',I4/1X,'THE MATRIX CANNOT BE SCALED FOR',"
                           "' POLYNOMIAL PRECONDITIONING.  CHECK INPUT FILES.  STOP EXECUTION')",
                           c.layer, c.row, c.col),
             kListing);
}

void clearInactiveFaces(const CellEquations& eq) {
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  std::size_t n = 0;
  for (int k = 0; k < nl; ++k) {
    for (int i = 0; i < nr; ++i) {
      for (int j = 0; j < nc; ++j, ++n) {
        if (eq.ibound[n] != 0) continue;
        eq.condRight[n] = 0.0f;
        if (j > 0) eq.condRight[n - 1] = 0.0f;
        eq.condFront[n] = 0.0f;
        if (i > 0) eq.condFront[n - nc] = 0.0f;
        if (k < nl - 1) eq.condLower[n] = 0.0f;
        if (k > 0) eq.condLower[n - ls] = 0.0f;
        eq.hcof[n] = 0.0f;
        eq.rhs[n] = 0.0f;
      }
    }
  }
}

}  // namespace

void pcgPrepareSystem(const CellEquations& eq, bool scaled) {
  // Inactive cells drop out first, so that no neighbour's residual takes a flow from them.
  clearInactiveFaces(eq);
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const double* h = eq.head;
  std::size_t n = 0;
  for (int k = 0; k < nl; ++k) {
    for (int i = 0; i < nr; ++i) {
      for (int j = 0; j < nc; ++j, ++n) {
        if (eq.ibound[n] == 0) continue;
        if (i == nr - 1) eq.condFront[n] = 0.0f;
        if (j == nc - 1) eq.condRight[n] = 0.0f;
        const Stencil s = checkedStencil(eq, k, i, j, n);
        const double cu = s.cu, cb = s.cb, cl = s.cl, cr = s.cr, cf = s.cf, cd = s.cd;
        const double sum = cu + cb + cl + cr + cf + cd;
        if (sum == 0.0) {
          eq.ibound[n] = 0;
          eq.hcof[n] = 0.0f;
          eq.rhs[n] = 0.0f;
          continue;
        }
        const double hn = h[n];
        const double r = static_cast<double>(eq.rhs[n]) - (h[s.u] - hn) * cu - (h[s.b] - hn) * cb -
                         (h[s.l] - hn) * cl - static_cast<double>(eq.hcof[n]) * hn -
                         (h[s.r] - hn) * cr - (h[s.f] - hn) * cf - (h[s.d] - hn) * cd;
        eq.rhs[n] = static_cast<float>(r);
        if (scaled) {
          eq.hcof[n] = static_cast<float>(static_cast<double>(eq.hcof[n]) - sum);
          if (!(eq.hcof[n] < 0.0f)) stopNotScalable(eq, n);
        }
        if (eq.ibound[n] < 0) eq.rhs[n] = 0.0f;
      }
    }
  }
}

void pcgScale(const CellEquations& model, const CellEquations& eq) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const std::size_t lowerEnd = eq.numCells - ls;  // cells above the bottom layer
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    float front = model.condFront[n], right = model.condRight[n];
    float lower = n < lowerEnd ? model.condLower[n] : 0.0f;
    if (eq.ibound[n] != 0) {
      const float s = std::sqrt(-eq.hcof[n]);
      if (front > 0.0f && n + nc < eq.numCells) front = front / (std::sqrt(-eq.hcof[n + nc]) * s);
      if (right > 0.0f) right = right / (std::sqrt(-eq.hcof[n + 1]) * s);
      if (lower > 0.0f) lower = lower / (std::sqrt(-eq.hcof[n + ls]) * s);
      // A constant head takes no part in the scaled system; leaving it unscaled keeps it exact.
      if (eq.ibound[n] > 0) eq.head[n] = s * eq.head[n];
      eq.rhs[n] = eq.rhs[n] / s;
    }
    eq.condFront[n] = front;
    eq.condRight[n] = right;
    if (n < lowerEnd) eq.condLower[n] = lower;
  }
}

void pcgUnscaleHeads(const CellEquations& eq) {
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (eq.ibound[n] > 0) eq.head[n] = eq.head[n] / std::sqrt(-eq.hcof[n]);
  }
}

float pcgPolyBound(const CellEquations& eq) {
  float bound = 0.0f;
  forEachStencil(eq, [&](std::size_t n, const Stencil& s) {
    if (eq.ibound[n] <= 0) return;
    const float sum = std::fabs(s.cu) + std::fabs(s.cb) + std::fabs(s.cl) + 1.0f + std::fabs(s.cr) +
                      std::fabs(s.cf) + std::fabs(s.cd);
    if (sum > bound) bound = sum;
  });
  return bound;
}


namespace {

[[noreturn]] void stopNotDominant() {
  throw Stop(formatMessage("(' MATRIX IS SEVERELY NON-DAGONALLY DOMINANT.  CHECK INPUT',"
                           "' FILES.  STOP EXECUTION')"),
             kListing);
}

// One pass building the factor diagonal of every active cell in grid order. Returns false
// when the factor changed sign (the pass must start again with a larger diagonal shift).
bool factorOnce(const CellEquations& eq, const PcgVectors& v, Pcg& pkg) {
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  float* dg = v.chol;
  const bool modified = pkg.precondType == 1;
  const double relax = pkg.relaxFactor;
  const double shift = 1.0 + pkg.diagShift;
  std::size_t n = 0;
  for (int k = 0; k < nl; ++k) {
    const bool bottom = k == nl - 1;
    for (int i = 0; i < nr; ++i) {
      for (int j = 0; j < nc; ++j, ++n) {
        if (eq.ibound[n] <= 0) continue;
        const double cl = j > 0 ? eq.condRight[n - 1] : 0.0f;
        const double cb = i > 0 ? eq.condFront[n - nc] : 0.0f;
        const double cu = k > 0 ? eq.condLower[n - ls] : 0.0f;
        const double cr = j < nc - 1 ? eq.condRight[n] : 0.0f;
        const double cf = i < nr - 1 ? eq.condFront[n] : 0.0f;
        const double cd = !bottom ? eq.condLower[n] : 0.0f;
        const double diag = static_cast<double>(eq.hcof[n]) - (cu + cb + cl + cr + cf + cd);
        double sqL = 0, sqB = 0, sqU = 0, modL = 0, modB = 0, modU = 0;
        if (j > 0 && dg[n - 1] != 0.0f) {
          const double d = dg[n - 1];
          sqL = cl * cl / d;
          if (modified) {
            const double lowerL = bottom ? 0.0 : eq.condLower[n - 1];
            modL = cl * (static_cast<double>(eq.condFront[n - 1]) + lowerL) / d;
          }
        }
        if (i > 0 && dg[n - nc] != 0.0f) {
          const double d = dg[n - nc];
          sqB = cb * cb / d;
          if (modified) {
            const double lowerB = bottom ? 0.0 : eq.condLower[n - nc];
            modB = cb * (static_cast<double>(eq.condRight[n - nc]) + lowerB) / d;
          }
        }
        if (k > 0 && dg[n - ls] != 0.0f) {
          const double d = dg[n - ls];
          sqU = cu * cu / d;
          if (modified) {
            modU = cu * (static_cast<double>(eq.condRight[n - ls]) + eq.condFront[n - ls]) / d;
          }
        }
        const float value =
            static_cast<float>(diag * shift - sqL - sqB - sqU - relax * (modL + modB + modU));
        dg[n] = value;
        if (pkg.firstCholDiag == 0.0f && value != 0.0f) pkg.firstCholDiag = value;
        if (static_cast<double>(pkg.firstCholDiag) * value <= 0.0) return false;
      }
    }
  }
  return true;
}

// Replaces the factor diagonal by its reciprocal in single precision, 0 where a cell has no
// factor: the substitutions then multiply where they would divide, and the term of a cell
// without a factor vanishes by itself.
void storeReciprocals(const CellEquations& eq, float* dg) {
  for (std::size_t n = 0; n < eq.numCells; ++n) dg[n] = dg[n] != 0.0f ? 1.0f / dg[n] : 0.0f;
}

// The stored value at an active cell, +0 elsewhere.
inline float keptAt(float value, std::int32_t ibound) { return ibound > 0 ? value : 0.0f; }

// One row of a triangular sweep once the terms that do not depend on the row's previous cell
// are known: out(j) = t(j) - a(j) * out(previous j), with a = 0 at the row's first cell.
struct RowChain {
  const float* t;
  const float* a;
  const std::int32_t* ib;
  float* out;
};

// Runs R rows' recurrences side by side, so that their serial chains overlap. `Reverse` goes
// from the last column to the first. A cell that is not active stores 0; whatever it passes
// on is multiplied by its factor reciprocal, which is 0.
template <int R, bool Reverse>
void runChains(const RowChain* rows, std::size_t nc) {
  float x[R];
  for (int q = 0; q < R; ++q) x[q] = 0.0f;
  for (std::size_t jj = 0; jj < nc; ++jj) {
    const std::size_t j = Reverse ? nc - 1 - jj : jj;
    for (int q = 0; q < R; ++q) {
      x[q] = rows[q].t[j] - rows[q].a[j] * x[q];
      rows[q].out[j] = keptAt(x[q], rows[q].ib[j]);
    }
  }
}

// A triangular sweep over the grid in the order of forEachSweepStep (from the top for the
// forward sweep, from the bottom for the backward one). rowTerms(k, i, t, a) fills the two
// buffers of a row (0-based layer, row).
template <bool Reverse, class RowTerms>
void sweepRows(const CellEquations& eq, float* out, float* buffers, RowTerms&& rowTerms) {
  const int nl = eq.numLayers, nr = eq.numRows;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  RowChain rows[kSweepLayers];
  forEachSweepStep(
      nl, nr,
      [&](int slot, int q, int kk, int ii) {
        const int k = Reverse ? nl - 1 - kk : kk;
        const int i = Reverse ? nr - 1 - ii : ii;
        float* t = buffers + 2 * q * nc;
        float* a = t + nc;
        rowTerms(k, i, t, a);
        const std::size_t n0 = k * ls + static_cast<std::size_t>(i) * nc;
        rows[slot] = RowChain{t, a, eq.ibound + n0, out + n0};
      },
      [&](int count) {
        withRowCount(count, [&]<int R>() { runChains<R, Reverse>(rows, nc); });
      });
}

// The terms of a row of the forward substitution that do not depend on the cell before it
// in the row, t = r - (Cb g) w(behind) - (Cu g) w(above), and the coefficient of the cell
// before it, a = Cl g(left); g is the stored reciprocal of the neighbour's factor diagonal.
template <bool Behind, bool Above>
void forwardRowTerms(const float* __restrict r, const float* __restrict cb,
                     const float* __restrict gb, const float* __restrict wb,
                     const float* __restrict cu, const float* __restrict gu,
                     const float* __restrict wu, const float* __restrict cl,
                     const float* __restrict gl, float* __restrict t, float* __restrict a,
                     std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    float x = r[j];
    if (Behind) x -= (cb[j] * gb[j]) * wb[j];
    if (Above) x -= (cu[j] * gu[j]) * wu[j];
    t[j] = x;
  }
  a[0] = 0.0f;
  for (std::size_t j = 1; j < count; ++j) a[j] = cl[j - 1] * gl[j - 1];
}

// The terms of a row of the backward substitution that do not depend on the cell after it in
// the row, t = g w - (Cf g) z(front) - (Cd g) z(below), and the coefficient of the cell after
// it, a = Cr g; g is the cell's own stored reciprocal.
template <bool Front, bool Below>
void backwardRowTerms(const float* __restrict g, const float* __restrict w,
                      const float* __restrict cf, const float* __restrict zf,
                      const float* __restrict cd, const float* __restrict zd,
                      const float* __restrict cr, float* __restrict t, float* __restrict a,
                      std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    float x = g[j] * w[j];
    if (Front) x -= (cf[j] * g[j]) * zf[j];
    if (Below) x -= (cd[j] * g[j]) * zd[j];
    t[j] = x;
  }
  for (std::size_t j = 0; j + 1 < count; ++j) a[j] = cr[j] * g[j];
  a[count - 1] = 0.0f;
}

// Forward substitution with the factor of this call: work := L^-1 r.
void substituteForward(const CellEquations& eq, const PcgVectors& v) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const float* g = v.chol;
  float* w = v.work;
  sweepRows<false>(eq, w, v.row, [&](int k, int i, float* t, float* a) {
    const std::size_t n0 = k * ls + static_cast<std::size_t>(i) * nc;
    const std::size_t b = i > 0 ? n0 - nc : n0, u = k > 0 ? n0 - ls : 0;
    const float* r = eq.rhs + n0;
    const float* cb = eq.condFront + b;
    const float* cu = eq.condLower + u;
    const float* cl = eq.condRight + n0;
    const float* gl = g + n0;
    if (i > 0 && k > 0) {
      forwardRowTerms<true, true>(r, cb, g + b, w + b, cu, g + u, w + u, cl, gl, t, a, nc);
    } else if (i > 0) {
      forwardRowTerms<true, false>(r, cb, g + b, w + b, cu, g + u, w + u, cl, gl, t, a, nc);
    } else if (k > 0) {
      forwardRowTerms<false, true>(r, cb, g + b, w + b, cu, g + u, w + u, cl, gl, t, a, nc);
    } else {
      forwardRowTerms<false, false>(r, cb, g + b, w + b, cu, g + u, w + u, cl, gl, t, a, nc);
    }
  });
}

}  // namespace

std::size_t pcgRowTermCount(int numCols) {
  return 2 * kSweepLayers * static_cast<std::size_t>(numCols);
}

void pcgCholeskyForward(const CellEquations& eq, const PcgVectors& v, Pcg& pkg, bool factor) {
  if (factor) {
    // The factor is built in the plain order: which diagonal comes first decides the sign the
    // others are held to.
    while (!factorOnce(eq, v, pkg)) {
      // The factor changed sign: raise the diagonal a little and build it again.
      pkg.diagShift = 1.5 * pkg.diagShift + 0.001;
      if (pkg.diagShift > 0.5) stopNotDominant();
    }
    storeReciprocals(eq, v.chol);
  }
  substituteForward(eq, v);
}

void pcgCholeskyBackward(const CellEquations& eq, const PcgVectors& v) {
  const int nr = eq.numRows, nl = eq.numLayers;
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const float* g = v.chol;
  const float* w = v.work;
  float* z = v.precond;
  sweepRows<true>(eq, z, v.row, [&](int k, int i, float* t, float* a) {
    const std::size_t n0 = k * ls + static_cast<std::size_t>(i) * nc;
    const bool front = i < nr - 1, below = k < nl - 1;
    const std::size_t f = front ? n0 + nc : n0, d = below ? n0 + ls : n0;
    const float* gr = g + n0;
    const float* cf = eq.condFront + n0;
    const float* cd = eq.condLower + (below ? n0 : 0);
    const float* cr = eq.condRight + n0;
    if (front && below) {
      backwardRowTerms<true, true>(gr, w + n0, cf, z + f, cd, z + d, cr, t, a, nc);
    } else if (front) {
      backwardRowTerms<true, false>(gr, w + n0, cf, z + f, cd, z + d, cr, t, a, nc);
    } else if (below) {
      backwardRowTerms<false, true>(gr, w + n0, cf, z + f, cd, z + d, cr, t, a, nc);
    } else {
      backwardRowTerms<false, false>(gr, w + n0, cf, z + f, cd, z + d, cr, t, a, nc);
    }
  });
}

namespace {

// The sums over cells of the solver (the dot products) are kept in kSumLanes partial sums in
// double precision: cell n adds to partial sum n mod kSumLanes, in grid order, and the partial
// sums are added pairwise at the end. The order is fixed, so a sum comes out the same however
// the cells are visited in spans, and the additions of neighbouring cells overlap instead of
// waiting for one another.
constexpr std::size_t kSumLanes = 8;

struct LaneSums {
  double s[kSumLanes] = {};
  double total() const { return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])); }
};

// Adds a(n) * b(n) over the active cells of [n0, n1) to the partial sums (0 for a cell that is
// not active).
void addActiveProducts(const std::int32_t* __restrict ib, const float* __restrict a,
                       const float* __restrict b, std::size_t n0, std::size_t n1,
                       LaneSums& sums) {
  auto term = [&](std::size_t n) {
    return ib[n] > 0 ? static_cast<double>(a[n]) * b[n] : 0.0;
  };
  std::size_t n = n0;
  for (; n < n1 && n % kSumLanes != 0; ++n) sums.s[n % kSumLanes] += term(n);
  double s[kSumLanes];
  for (std::size_t q = 0; q < kSumLanes; ++q) s[q] = sums.s[q];
  for (; n + kSumLanes <= n1; n += kSumLanes) {
    for (std::size_t q = 0; q < kSumLanes; ++q) s[q] += term(n + q);
  }
  for (std::size_t q = 0; q < kSumLanes; ++q) sums.s[q] = s[q];
  for (; n < n1; ++n) sums.s[n % kSumLanes] += term(n);
}

// y(n) = start + the product of a cell's matrix row with x, its terms added in the order
// above, behind, left, diagonal, right, front, below: C x(m) and a diagonal of -1 in the scaled
// system, C (x(m) - x(n)) and the diagonal hcof otherwise. A neighbour outside the grid comes
// with C = 0 and x(m) = x(n).
template <bool Scaled>
inline float rowProduct(float start, float cu, float xu, float cb, float xb, float cl, float xl,
                        float hc, float xn, float cr, float xr, float cf, float xf, float cd,
                        float xd) {
  if (Scaled) return start + cu * xu + cb * xb + cl * xl - xn + cr * xr + cf * xf + cd * xd;
  return start + cu * (xu - xn) + cb * (xb - xn) + cl * (xl - xn) + hc * xn + cr * (xr - xn) +
         cf * (xf - xn) + cd * (xd - xn);
}

// y := c r + A x (`Shifted`) or A x over the active cells of the system, 0 elsewhere.
struct Product {
  float c;
  const float* r;
  const float* x;
  float* y;
};

// The product over a span of cells away from the grid's first and last rows, in a loop the
// compiler vectorizes.
template <bool Scaled, bool Shifted, bool Above, bool Below>
void productSpan(const float* __restrict right, const float* __restrict front,
                 const float* __restrict lower, const float* __restrict hcof,
                 const std::int32_t* __restrict ib, float c, const float* __restrict r,
                 const float* __restrict x, float* __restrict y, std::size_t a, std::size_t b,
                 std::size_t nc, std::size_t ls) {
  for (std::size_t n = a; n < b; ++n) {
    const float xn = x[n];
    const float v = rowProduct<Scaled>(
        Shifted ? c * r[n] : 0.0f, Above ? lower[n - ls] : 0.0f, Above ? x[n - ls] : xn,
        front[n - nc], x[n - nc], right[n - 1], x[n - 1], hcof[n], xn, right[n], x[n + 1],
        front[n], x[n + nc], Below ? lower[n] : 0.0f, Below ? x[n + ls] : xn);
    y[n] = atActive(v, ib[n]);
  }
}

template <bool Scaled, bool Shifted>
struct ProductSpan {
  const CellEquations& eq;
  const Product& m;
  template <bool Above, bool Below>
  void run(std::size_t a, std::size_t b) {
    productSpan<Scaled, Shifted, Above, Below>(eq.condRight, eq.condFront, eq.condLower, eq.hcof,
                                               eq.ibound, m.c, m.r, m.x, m.y, a, b,
                                               static_cast<std::size_t>(eq.numCols),
                                               eq.layerCells);
  }
};

// The product over one layer: spans by productSpan, the grid's first and last rows cell by
// cell with their neighbours checked, both through rowProduct.
template <bool Scaled, bool Shifted>
void layerProduct(const CellEquations& eq, int k, const Product& m) {
  auto checked = [&](std::size_t n, const Stencil& s) {
    const float v = rowProduct<Scaled>(Shifted ? m.c * m.r[n] : 0.0f, s.cu, m.x[s.u], s.cb,
                                       m.x[s.b], s.cl, m.x[s.l], eq.hcof[n], m.x[n], s.cr,
                                       m.x[s.r], s.cf, m.x[s.f], s.cd, m.x[s.d]);
    m.y[n] = atActive(v, eq.ibound[n]);
  };
  ProductSpan<Scaled, Shifted> span{eq, m};
  forEachLayerSpan(eq, k, checked, span);
}

void newDirection(const PcgVectors& v, bool first, double beta, std::size_t n0, std::size_t n1) {
  if (first) {
    for (std::size_t n = n0; n < n1; ++n) v.direction[n] = v.precond[n];
    return;
  }
  for (std::size_t n = n0; n < n1; ++n) {
    v.direction[n] = static_cast<float>(v.precond[n] + beta * v.direction[n]);
  }
}

}  // namespace

void pcgPolyPrecondition(const CellEquations& eq, const PcgVectors& v, const float coef[3]) {
  const float* r = eq.rhs;
  for (std::size_t n = 0; n < eq.numCells; ++n) v.work[n] = r[n];
  // Constant heads hold x = 0, so they drop out of their neighbours' sums.
  const Product products[3] = {{coef[0], r, v.work, v.precond},
                               {coef[1], r, v.precond, v.work},
                               {coef[2], r, v.work, v.precond}};
  for (const Product& m : products) {
    for (int k = 0; k < eq.numLayers; ++k) layerProduct<true, true>(eq, k, m);
  }
}

double pcgActiveDot(const CellEquations& eq, const float* a, const float* b) {
  LaneSums sums;
  addActiveProducts(eq.ibound, a, b, 0, eq.numCells, sums);
  return sums.total();
}

double pcgDirectionProduct(const CellEquations& eq, const PcgVectors& v, bool first, double beta,
                           bool scaled) {
  const Product m{0.0f, nullptr, v.direction, v.work};
  // Layer by layer, while its cells are still in cache: the direction one layer ahead (the
  // product of a layer reads the direction of the layer below it), the product, and its share
  // of the sum.
  const std::size_t ls = eq.layerCells;
  const int nl = eq.numLayers;
  newDirection(v, first, beta, 0, ls);
  LaneSums sums;
  for (int k = 0; k < nl; ++k) {
    const std::size_t a = k * ls, b = a + ls;
    if (k + 1 < nl) newDirection(v, first, beta, b, b + ls);
    if (scaled) layerProduct<true, false>(eq, k, m);
    else layerProduct<false, false>(eq, k, m);
    addActiveProducts(eq.ibound, v.direction, v.work, a, b, sums);
  }
  return sums.total();
}

namespace {

// The bits of |x|: for numbers that are not negative the bit patterns order as the values do,
// and an infinity or NaN lies above every finite number.
inline std::uint32_t magnitudeBits(float x) {
  return std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
}
constexpr std::uint32_t kInfiniteBits = 0x7F800000u;

// The first active cell of [n0, n1) whose value has the given magnitude; n1 when none has.
std::size_t firstWithMagnitude(const std::int32_t* ib, const float* x, std::uint32_t bits,
                               std::size_t n0, std::size_t n1) {
  for (std::size_t n = n0; n < n1; ++n) {
    if (ib[n] > 0 && magnitudeBits(x[n]) == bits) return n;
  }
  return n1;
}

// The largest magnitude met so far in grid order and its cell; a block of cells replaces it
// only when its own largest is strictly larger, or when no cell has been offered yet.
struct LargestBits {
  std::uint32_t bits = 0;
  std::size_t cell = kNoCell;

  void offerBlock(const std::int32_t* ib, const float* x, std::uint32_t blockBits,
                  bool blockActive, std::size_t n0, std::size_t n1) {
    if (blockBits > bits || (cell == kNoCell && blockActive)) {
      bits = blockBits;
      cell = firstWithMagnitude(ib, x, blockBits, n0, n1);
    }
  }
};

// Cells updated between two looks at the largest change and residual: few enough that the
// block is still in the first-level cache when its largest cell is looked for.
constexpr std::size_t kUpdateBlock = 512;

}  // namespace

PcgUpdate pcgUpdate(const CellEquations& eq, const PcgVectors& v, double alpha, double damp) {
  double* h = eq.head;
  float* r = eq.rhs;
  const float* p = v.direction;
  const float* w = v.work;
  const std::int32_t* ib = eq.ibound;
  // Every cell is computed and the results kept only at active cells, so the loop vectorizes;
  // the largest magnitudes of a block are taken on the bits, and its cells looked for only
  // when the block holds a new largest.
  LargestBits largestP, largestR;
  for (std::size_t n0 = 0; n0 < eq.numCells; n0 += kUpdateBlock) {
    const std::size_t n1 = std::min(eq.numCells, n0 + kUpdateBlock);
    std::uint32_t blockP = 0, blockR = 0, anyActive = 0;
    for (std::size_t n = n0; n < n1; ++n) {
      const bool active = ib[n] > 0;
      const std::uint64_t keep64 = active ? ~std::uint64_t{0} : 0;
      const std::uint32_t keep = active ? ~std::uint32_t{0} : 0;
      const double dh = alpha * p[n];
      const double dr = -alpha * w[n];
      const double hn = h[n] + damp * dh;
      const float rn = static_cast<float>(r[n] + damp * dr);
      h[n] = std::bit_cast<double>((std::bit_cast<std::uint64_t>(hn) & keep64) |
                                   (std::bit_cast<std::uint64_t>(h[n]) & ~keep64));
      r[n] = std::bit_cast<float>((std::bit_cast<std::uint32_t>(rn) & keep) |
                                  (std::bit_cast<std::uint32_t>(r[n]) & ~keep));
      blockP = std::max(blockP, magnitudeBits(p[n]) & keep);
      blockR = std::max(blockR, magnitudeBits(rn) & keep);
      anyActive |= keep;
    }
    largestP.offerBlock(ib, p, blockP, anyActive != 0, n0, n1);
    largestR.offerBlock(ib, r, blockR, anyActive != 0, n0, n1);
  }
  PcgUpdate u;
  if (largestP.bits >= kInfiniteBits || largestR.bits >= kInfiniteBits) {
    u.poison = NAN;
    return u;
  }
  // The undamped change alpha * p is largest where |p| is: the product keeps their order.
  // A zero is kept as +0 (see LargestChange).
  if (const std::size_t c = largestP.cell; c != kNoCell) {
    u.head = LargestChange{std::fabs(alpha * p[c]), alpha * p[c] + 0.0, c};
  }
  if (const std::size_t c = largestR.cell; c != kNoCell) {
    u.residual = LargestChange{std::fabs(r[c]), r[c] + 0.0, c};
  }
  return u;
}

}  // namespace aq
