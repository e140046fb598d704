#include "solvers/pcg_matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include <emmintrin.h>

#include "io/layout.h"
#include "io/stop.h"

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

template <class Op>
void stencilRowChecked(const CellEquations& eq, int k, int i, Op& op) {
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  const std::size_t first = k * ls + static_cast<std::size_t>(i) * nc;
  for (int j = 0; j < nc; ++j) {
    const std::size_t n = first + j;
    Stencil s{0, 0, 0, 0, 0, 0, n, n, n, n, n, n};
    if (k > 0) s.cu = eq.condLower[n - ls], s.u = n - ls;
    if (i > 0) s.cb = eq.condFront[n - nc], s.b = n - nc;
    if (j > 0) s.cl = eq.condRight[n - 1], s.l = n - 1;
    if (j < nc - 1) s.cr = eq.condRight[n], s.r = n + 1;
    if (i < nr - 1) s.cf = eq.condFront[n], s.f = n + nc;
    if (k < nl - 1) s.cd = eq.condLower[n], s.d = n + ls;
    op(n, s);
  }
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

// The conductances of a cell, 0 toward a neighbour outside the grid, for the loops that must
// follow the grid exactly (the set-up before the edge conductances are cleared).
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

void pcgScale(const CellEquations& eq) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const std::size_t lowerEnd = eq.numCells - ls;  // cells above the bottom layer
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (eq.ibound[n] == 0) continue;
    const float s = std::sqrt(-eq.hcof[n]);
    if (eq.condFront[n] > 0.0f && n + nc < eq.numCells) {
      eq.condFront[n] = eq.condFront[n] / (std::sqrt(-eq.hcof[n + nc]) * s);
    }
    if (eq.condRight[n] > 0.0f) {
      eq.condRight[n] = eq.condRight[n] / (std::sqrt(-eq.hcof[n + 1]) * s);
    }
    if (n < lowerEnd && eq.condLower[n] > 0.0f) {
      eq.condLower[n] = eq.condLower[n] / (std::sqrt(-eq.hcof[n + ls]) * s);
    }
    // A constant head takes no part in the scaled system; leaving it unscaled keeps it exact.
    if (eq.ibound[n] > 0) eq.head[n] = s * eq.head[n];
    eq.rhs[n] = eq.rhs[n] / s;
  }
}

void pcgUnscale(const CellEquations& eq) {
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  const std::size_t lowerEnd = eq.numCells - ls;
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (eq.ibound[n] == 0) continue;
    const float s = std::sqrt(-eq.hcof[n]);
    if (eq.condFront[n] > 0.0f && n + nc < eq.numCells) {
      eq.condFront[n] = eq.condFront[n] * (std::sqrt(-eq.hcof[n + nc]) * s);
    }
    if (eq.condRight[n] > 0.0f && n + 1 < eq.numCells) {
      eq.condRight[n] = eq.condRight[n] * (std::sqrt(-eq.hcof[n + 1]) * s);
    }
    if (n < lowerEnd && eq.condLower[n] > 0.0f) {
      eq.condLower[n] = eq.condLower[n] * (std::sqrt(-eq.hcof[n + ls]) * s);
    }
    if (eq.ibound[n] > 0) eq.head[n] = eq.head[n] / s;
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
// y := c r + A x over active cells of the scaled system (diagonal -1), 0 elsewhere. Constant
// heads hold x = 0, so they drop out of their neighbours' sums.
void scaledOperator(const CellEquations& eq, float c, const float* r, const float* x, float* y) {
  const std::int32_t* ib = eq.ibound;
  forEachStencil(eq, [&](std::size_t n, const Stencil& s) {
    const float v = c * r[n] + s.cu * x[s.u] + s.cb * x[s.b] + s.cl * x[s.l] - x[n] +
                    s.cr * x[s.r] + s.cf * x[s.f] + s.cd * x[s.d];
    y[n] = atActive(v, ib[n]);
  });
}
}  // namespace

void pcgPolyPrecondition(const CellEquations& eq, const PcgVectors& v, const float coef[3]) {
  const float* r = eq.rhs;
  for (std::size_t n = 0; n < eq.numCells; ++n) v.work[n] = r[n];
  scaledOperator(eq, coef[0], r, v.work, v.precond);
  scaledOperator(eq, coef[1], r, v.precond, v.work);
  scaledOperator(eq, coef[2], r, v.work, v.precond);
}

namespace {

[[noreturn]] void stopNotDominant() {
  throw Stop(formatMessage("(' MATRIX IS SEVERELY NON-DAGONALLY DOMINANT.  CHECK INPUT',"
                           "' FILES.  STOP EXECUTION')"),
             kListing);
}

// One forward pass; with `factor`, the diagonal of each cell right after its substitution.
// Returns false when the factor changed sign (the pass must start again).
bool forwardOnce(const CellEquations& eq, const PcgVectors& v, Pcg& pkg, bool factor) {
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  const float* r = eq.rhs;
  float* w = v.work;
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
        const float cl = j > 0 ? eq.condRight[n - 1] : 0.0f;
        const float cb = i > 0 ? eq.condFront[n - nc] : 0.0f;
        const float cu = k > 0 ? eq.condLower[n - ls] : 0.0f;
        const bool useL = j > 0 && dg[n - 1] != 0.0f;
        const bool useB = i > 0 && dg[n - nc] != 0.0f;
        const bool useU = k > 0 && dg[n - ls] != 0.0f;
        float x = r[n];
        if (useL) x -= cl * w[n - 1] / dg[n - 1];
        if (useB) x -= cb * w[n - nc] / dg[n - nc];
        if (useU) x -= cu * w[n - ls] / dg[n - ls];
        w[n] = x;
        if (!factor) continue;
        const double cr = j < nc - 1 ? eq.condRight[n] : 0.0f;
        const double cf = i < nr - 1 ? eq.condFront[n] : 0.0f;
        const double cd = !bottom ? eq.condLower[n] : 0.0f;
        const double diag = static_cast<double>(eq.hcof[n]) -
                            (static_cast<double>(cu) + cb + cl + cr + cf + cd);
        double sqL = 0, sqB = 0, sqU = 0, modL = 0, modB = 0, modU = 0;
        if (useL) {
          const double d = dg[n - 1];
          sqL = static_cast<double>(cl) * cl / d;
          if (modified) {
            const double lowerL = bottom ? 0.0 : eq.condLower[n - 1];
            modL = cl * (static_cast<double>(eq.condFront[n - 1]) + lowerL) / d;
          }
        }
        if (useB) {
          const double d = dg[n - nc];
          sqB = static_cast<double>(cb) * cb / d;
          if (modified) {
            const double lowerB = bottom ? 0.0 : eq.condLower[n - nc];
            modB = cb * (static_cast<double>(eq.condRight[n - nc]) + lowerB) / d;
          }
        }
        if (useU) {
          const double d = dg[n - ls];
          sqU = static_cast<double>(cu) * cu / d;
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

}  // namespace

namespace {

// Visits every cell of the grid (in reverse order when `Reverse`) four rows at a time, each
// row one column behind the row before it. A cell still finds done every neighbour that comes
// before it in the plain order (the previous column, row and layer), so a recurrence gives the
// same numbers as in the plain order, while the serial chains of four rows overlap.
template <bool Reverse, class Cell>
void rowWavefront(const CellEquations& eq, Cell&& cell) {
  constexpr int kGroup = 4;
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  for (int kk = 0; kk < nl; ++kk) {
    const int k = Reverse ? nl - 1 - kk : kk;
    for (int ii = 0; ii < nr; ii += kGroup) {
      const int rows = std::min(kGroup, nr - ii);
      auto visit = [&](int r, int jj) {
        const int i = Reverse ? nr - 1 - (ii + r) : ii + r;
        const int j = Reverse ? nc - 1 - jj : jj;
        cell(k, i, j);
      };
      if (rows < kGroup || nc < kGroup) {
        for (int r = 0; r < rows; ++r) {
          for (int jj = 0; jj < nc; ++jj) visit(r, jj);
        }
        continue;
      }
      for (int t = 0; t < kGroup - 1; ++t) {
        for (int r = 0; r <= t; ++r) visit(r, t - r);
      }
      for (int t = kGroup - 1; t < nc; ++t) {
        for (int r = 0; r < kGroup; ++r) visit(r, t - r);
      }
      for (int t = nc; t < nc + kGroup - 1; ++t) {
        for (int r = t - nc + 1; r < kGroup; ++r) visit(r, t - r);
      }
    }
  }
}

// Forward substitution with the factor of this call.
void substituteForward(const CellEquations& eq, const PcgVectors& v) {
  const int nc = eq.numCols;
  const std::size_t ls = eq.layerCells;
  const float* r = eq.rhs;
  float* w = v.work;
  const float* dg = v.chol;
  rowWavefront<false>(eq, [&](int k, int i, int j) {
    const std::size_t n = static_cast<std::size_t>(k) * ls + static_cast<std::size_t>(i) * nc + j;
    if (eq.ibound[n] <= 0) return;
    float x = r[n];
    if (j > 0 && dg[n - 1] != 0.0f) x -= eq.condRight[n - 1] * w[n - 1] / dg[n - 1];
    if (i > 0 && dg[n - nc] != 0.0f) x -= eq.condFront[n - nc] * w[n - nc] / dg[n - nc];
    if (k > 0 && dg[n - ls] != 0.0f) x -= eq.condLower[n - ls] * w[n - ls] / dg[n - ls];
    w[n] = x;
  });
}

}  // namespace

void pcgCholeskyForward(const CellEquations& eq, const PcgVectors& v, Pcg& pkg, bool factor) {
  if (!factor) {
    substituteForward(eq, v);
    return;
  }
  // The factor is built in the plain order: which diagonal comes first decides the sign the
  // others are held to.
  while (!forwardOnce(eq, v, pkg, true)) {
    // The factor changed sign: raise the diagonal a little and build it again.
    pkg.diagShift = 1.5 * pkg.diagShift + 0.001;
    if (pkg.diagShift > 0.5) stopNotDominant();
  }
}

void pcgCholeskyBackward(const CellEquations& eq, const PcgVectors& v) {
  const int nc = eq.numCols, nr = eq.numRows, nl = eq.numLayers;
  const std::size_t ls = eq.layerCells;
  const float* w = v.work;
  const float* dg = v.chol;
  float* z = v.precond;
  rowWavefront<true>(eq, [&](int k, int i, int j) {
    const std::size_t n = static_cast<std::size_t>(k) * ls + static_cast<std::size_t>(i) * nc + j;
    if (eq.ibound[n] <= 0) return;
    const float g = 1.0f / dg[n];
    float x = g * w[n];
    if (j < nc - 1) x -= z[n + 1] * eq.condRight[n] * g;
    if (i < nr - 1) x -= z[n + nc] * eq.condFront[n] * g;
    if (k < nl - 1) x -= z[n + ls] * eq.condLower[n] * g;
    z[n] = x;
  });
}


namespace {

// Adds a(n) * b(n) over the active cells of [n0, n1) to a running sum, in grid order.
double addActiveProducts(const std::int32_t* ib, const float* a, const float* b, std::size_t n0,
                         std::size_t n1, double sum) {
  for (std::size_t n = n0; n < n1; ++n) {
    const double term = static_cast<double>(a[n]) * b[n];
    sum += ib[n] > 0 ? term : 0.0;
  }
  return sum;
}

// work := A * direction on a span of cells, four neighbouring cells at a time. Each cell adds
// its terms in the same order and with the same roundings as `Row`, which takes the last
// cells of the span.
template <class Row, bool Scaled>
struct ProductSpan {
  const CellEquations& eq;
  const float* p;
  float* w;
  Row& row;

  template <bool Above, bool Below>
  void run(std::size_t a, std::size_t b) {
    const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
    const float* right = eq.condRight;
    const float* front = eq.condFront;
    const float* lower = eq.condLower;
    const float* hcof = eq.hcof;
    const __m128 zero = _mm_setzero_ps();
    std::size_t n = a;
    for (; n + 4 <= b; n += 4) {
      const __m128 pn = _mm_loadu_ps(p + n);
      const __m128 pu = Above ? _mm_loadu_ps(p + n - ls) : pn;
      const __m128 cu = Above ? _mm_loadu_ps(lower + n - ls) : zero;
      const __m128 pb = _mm_loadu_ps(p + n - nc), cb = _mm_loadu_ps(front + n - nc);
      const __m128 pl = _mm_loadu_ps(p + n - 1), cl = _mm_loadu_ps(right + n - 1);
      const __m128 pr = _mm_loadu_ps(p + n + 1), cr = _mm_loadu_ps(right + n);
      const __m128 pf = _mm_loadu_ps(p + n + nc), cf = _mm_loadu_ps(front + n);
      const __m128 pd = Below ? _mm_loadu_ps(p + n + ls) : pn;
      const __m128 cd = Below ? _mm_loadu_ps(lower + n) : zero;
      __m128 y;
      if (Scaled) {
        y = _mm_mul_ps(cu, pu);
        y = _mm_add_ps(y, _mm_mul_ps(cb, pb));
        y = _mm_add_ps(y, _mm_mul_ps(cl, pl));
        y = _mm_sub_ps(y, pn);
        y = _mm_add_ps(y, _mm_mul_ps(cr, pr));
        y = _mm_add_ps(y, _mm_mul_ps(cf, pf));
        y = _mm_add_ps(y, _mm_mul_ps(cd, pd));
      } else {
        y = _mm_mul_ps(cu, _mm_sub_ps(pu, pn));
        y = _mm_add_ps(y, _mm_mul_ps(cb, _mm_sub_ps(pb, pn)));
        y = _mm_add_ps(y, _mm_mul_ps(cl, _mm_sub_ps(pl, pn)));
        y = _mm_add_ps(y, _mm_mul_ps(_mm_loadu_ps(hcof + n), pn));
        y = _mm_add_ps(y, _mm_mul_ps(cr, _mm_sub_ps(pr, pn)));
        y = _mm_add_ps(y, _mm_mul_ps(cf, _mm_sub_ps(pf, pn)));
        y = _mm_add_ps(y, _mm_mul_ps(cd, _mm_sub_ps(pd, pn)));
      }
      const __m128i ib = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eq.ibound + n));
      const __m128 active = _mm_castsi128_ps(_mm_cmpgt_epi32(ib, _mm_setzero_si128()));
      _mm_storeu_ps(w + n, _mm_and_ps(y, active));
    }
    stencilSpan<Above, Below>(eq, n, b, row);
  }
};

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

double pcgActiveDot(const CellEquations& eq, const float* a, const float* b) {
  // One running sum in grid order: a different order of the additions would round the sum
  // differently, and with it the step length and every head of the call. Adding 0 for a cell
  // that is not active leaves the sum as it is.
  return addActiveProducts(eq.ibound, a, b, 0, eq.numCells, 0.0);
}

double pcgDirectionProduct(const CellEquations& eq, const PcgVectors& v, bool first, double beta,
                           bool scaled) {
  const std::int32_t* ib = eq.ibound;
  const float* p = v.direction;
  float* w = v.work;
  const float* hcof = eq.hcof;
  auto scaledRow = [&](std::size_t n, const Stencil& s) {
    const float y = s.cu * p[s.u] + s.cb * p[s.b] + s.cl * p[s.l] - p[n] + s.cr * p[s.r] +
                    s.cf * p[s.f] + s.cd * p[s.d];
    w[n] = atActive(y, ib[n]);
  };
  auto plainRow = [&](std::size_t n, const Stencil& s) {
    const float pn = p[n];
    const float y = s.cu * (p[s.u] - pn) + s.cb * (p[s.b] - pn) + s.cl * (p[s.l] - pn) +
                    hcof[n] * pn + s.cr * (p[s.r] - pn) + s.cf * (p[s.f] - pn) +
                    s.cd * (p[s.d] - pn);
    w[n] = atActive(y, ib[n]);
  };
  ProductSpan<decltype(scaledRow), true> scaledSpan{eq, p, w, scaledRow};
  ProductSpan<decltype(plainRow), false> plainSpan{eq, p, w, plainRow};
  // Layer by layer, while its cells are still in cache: the direction one layer ahead (the
  // product of a layer reads the direction of the layer below it), the product, and its share
  // of the running sum.
  const std::size_t ls = eq.layerCells;
  const int nl = eq.numLayers;
  newDirection(v, first, beta, 0, ls);
  double sum = 0.0;
  for (int k = 0; k < nl; ++k) {
    const std::size_t a = k * ls, b = a + ls;
    if (k + 1 < nl) newDirection(v, first, beta, b, b + ls);
    if (scaled) forEachLayerSpan(eq, k, scaledRow, scaledSpan);
    else forEachLayerSpan(eq, k, plainRow, plainSpan);
    sum = addActiveProducts(ib, p, w, a, b, sum);
  }
  return sum;
}

namespace {

// The bits of |x|: for numbers that are not negative the bit patterns order as the values do,
// and an infinity or NaN lies above every finite number.
inline std::uint32_t magnitudeBits(float x) {
  return std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
}
constexpr std::uint32_t kInfiniteBits = 0x7F800000u;

// The first active cell whose value has the given magnitude.
std::size_t firstWithMagnitude(const CellEquations& eq, const float* x, std::uint32_t bits) {
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (eq.ibound[n] > 0 && magnitudeBits(x[n]) == bits) return n;
  }
  return kNoCell;
}

}  // namespace

PcgUpdate pcgUpdate(const CellEquations& eq, const PcgVectors& v, double alpha, double damp) {
  double* h = eq.head;
  float* r = eq.rhs;
  const float* p = v.direction;
  const float* w = v.work;
  const std::int32_t* ib = eq.ibound;
  // Every cell is computed and the results kept only at active cells, so the loop vectorizes;
  // the largest magnitudes are taken on the bits, the cells found afterwards.
  std::uint32_t largestP = 0, largestR = 0;
  for (std::size_t n = 0; n < eq.numCells; ++n) {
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
    largestP = std::max(largestP, magnitudeBits(p[n]) & keep);
    largestR = std::max(largestR, magnitudeBits(rn) & keep);
  }
  PcgUpdate u;
  if (largestP >= kInfiniteBits || largestR >= kInfiniteBits) {
    u.poison = NAN;
    return u;
  }
  // The undamped change alpha * p is largest where |p| is: the product keeps their order.
  const std::size_t cellH = firstWithMagnitude(eq, p, largestP);
  const std::size_t cellR = firstWithMagnitude(eq, r, largestR);
  // A zero is kept as +0 (see LargestChange).
  if (cellH != kNoCell) {
    u.head = LargestChange{std::fabs(alpha * p[cellH]), alpha * p[cellH] + 0.0, cellH};
  }
  if (cellR != kNoCell) {
    u.residual = LargestChange{std::fabs(r[cellR]), r[cellR] + 0.0, cellR};
  }
  return u;
}

}  // namespace aq
