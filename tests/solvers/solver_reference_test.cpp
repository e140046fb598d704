// The fast passes of the solvers against plain cell-by-cell passes written here, in the order
// of operations of one strongly-implicit iteration and of one conjugate-gradient call: on small
// irregular grids with inactive and constant-head cells, every head, residual, conductance
// and record must come out the same to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "solvers/pcg.h"
#include "solvers/sip.h"
#include "solvers/solver_fixture.h"

namespace aq {
namespace {

using testing::CellSystem;

// A repeatable sequence of numbers in [0, 1).
class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
  double next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

struct Grid {
  int nc, nr, nl;
};

// Fills an irregular aquifer: conductances that vary from cell to cell with a few missing,
// inactive and constant-head cells, storage-like terms, pumping and recharge. With
// `tidyInactive` every conductance touching an inactive cell is 0, as the flow package leaves
// it; otherwise some are left for the solver to clear.
void fillAquifer(CellSystem& s, const Grid& g, std::uint64_t seed, bool tidyInactive) {
  Numbers u(seed);
  const std::size_t cells = static_cast<std::size_t>(g.nc) * g.nr * g.nl;
  for (std::size_t n = 0; n < cells; ++n) {
    const double x = u.next();
    s.ibound[n] = x < 0.12 ? 0 : x < 0.22 ? -1 : 1;
    s.head[n] = s.ibound[n] == 0 ? 999.0 : 40.0 + 60.0 * u.next();
    s.hcof[n] = s.ibound[n] > 0 ? static_cast<float>(-(0.01 + 0.3 * u.next())) : 0.0f;
    s.rhs[n] = static_cast<float>(s.hcof[n] * 70.0 + (u.next() - 0.6) * 20.0);
  }
  for (int k = 1; k <= g.nl; ++k) {
    for (int i = 1; i <= g.nr; ++i) {
      for (int j = 1; j <= g.nc; ++j) {
        auto conductance = [&] {
          return u.next() < 0.08 ? 0.0f : static_cast<float>(0.05 + 12.0 * u.next());
        };
        if (j < g.nc) s.setRight(j, i, k, conductance());
        if (i < g.nr) s.setFront(j, i, k, conductance());
        if (k < g.nl) s.setLower(j, i, k, static_cast<float>(0.3 * conductance()));
      }
    }
  }
  if (!tidyInactive) return;
  for (int k = 1; k <= g.nl; ++k) {
    for (int i = 1; i <= g.nr; ++i) {
      for (int j = 1; j <= g.nc; ++j) {
        if (s.ibound[s.at(j, i, k)] != 0) continue;
        if (j < g.nc) s.setRight(j, i, k, 0.0f);
        if (j > 1) s.setRight(j - 1, i, k, 0.0f);
        if (i < g.nr) s.setFront(j, i, k, 0.0f);
        if (i > 1) s.setFront(j, i - 1, k, 0.0f);
        if (k < g.nl) s.setLower(j, i, k, 0.0f);
        if (k > 1) s.setLower(j, i, k - 1, 0.0f);
      }
    }
  }
}

// Copies of the cell equations in the pool, for the plain passes to work on.
struct Equations {
  int nc = 0, nr = 0, nl = 0;
  long ls = 0, cells = 0;
  std::vector<double> h;
  std::vector<std::int32_t> ib;
  std::vector<float> right, front, lower, hcof, rhs;

  long at(int k, int i, int j) const { return k * ls + static_cast<long>(i) * nc + j; }
  // Layer, row and column (0-based) of cell n.
  void place(long n, int& k, int& i, int& j) const {
    k = static_cast<int>(n / ls);
    i = static_cast<int>((n % ls) / nc);
    j = static_cast<int>(n % nc);
  }
  // Conductance between cell n and its neighbour m along a column (0), row (1) or layer (2).
  float between(long n, long m, int axis) const {
    const std::vector<float>& c = axis == 0 ? right : axis == 1 ? front : lower;
    return m < n ? c[m] : c[n];
  }
};

template <class T>
std::vector<T> copyOf(std::span<T> v) {
  return std::vector<T>(v.begin(), v.end());
}

Equations snapshot(CellSystem& s) {
  Equations e;
  e.nc = s.sim.numCols;
  e.nr = s.sim.numRows;
  e.nl = s.sim.numLayers;
  e.ls = static_cast<long>(e.nc) * e.nr;
  e.cells = e.ls * e.nl;
  const BasicArrays& a = s.sim.arrays;
  e.h = copyOf(s.sim.view(a.headNew));
  e.ib = copyOf(s.sim.view(a.IBOUND));
  e.right = copyOf(s.sim.view(a.condRight));
  e.front = copyOf(s.sim.view(a.condFront));
  e.lower = copyOf(s.sim.view(a.condLower));
  e.hcof = copyOf(s.sim.view(a.hcof));
  e.rhs = copyOf(s.sim.view(a.RHS));
  return e;
}

// The largest magnitude of a pass: a later cell wins only when strictly larger.
struct Largest {
  double magnitude = -1, value = 0;
  long cell = -1;
  void offer(double v, long n) {
    if (std::fabs(v) > magnitude) magnitude = std::fabs(v), value = v, cell = n;
  }
};

// ---------------------------------------------------------------------------------------------
// One strongly-implicit iteration, cell by cell.

struct SipOutcome {
  std::vector<double> h;
  float change = 0;
  long cell = -1;
  long literalApart = 0;  // stored values more than a last place from the written formulas
};

SipOutcome plainSip(const Equations& e, double p, double accel, bool forward) {
  const long cells = e.cells;
  std::vector<float> uc(cells, 0.0f), ur(cells, 0.0f), ul(cells, 0.0f), v(cells, 0.0f);
  std::vector<double> h = e.h;
  std::vector<long> order;
  for (int kk = 0; kk < e.nl; ++kk) {
    for (int ii = 0; ii < e.nr; ++ii) {
      for (int j = 0; j < e.nc; ++j) {
        order.push_back(e.at(forward ? kk : e.nl - 1 - kk, forward ? ii : e.nr - 1 - ii, j));
      }
    }
  }
  const int step = forward ? 1 : -1;
  struct Around {
    long cP, cF, rP, rF, lP, lF;
  };
  auto around = [&](long n) {
    int k, i, j;
    e.place(n, k, i, j);
    Around a{-1, -1, -1, -1, -1, -1};
    if (j > 0) a.cP = n - 1;
    if (j < e.nc - 1) a.cF = n + 1;
    if (i - step >= 0 && i - step < e.nr) a.rP = e.at(k, i - step, j);
    if (i + step >= 0 && i + step < e.nr) a.rF = e.at(k, i + step, j);
    if (k - step >= 0 && k - step < e.nl) a.lP = e.at(k - step, i, j);
    if (k + step >= 0 && k + step < e.nl) a.lF = e.at(k + step, i, j);
    return a;
  };
  auto cond = [&](long n, long m, int axis) {
    return m < 0 ? 0.0 : static_cast<double>(e.between(n, m, axis));
  };
  auto get = [](const std::vector<float>& x, long m) {
    return m < 0 ? 0.0 : static_cast<double>(x[m]);
  };
  long literalApart = 0;
  for (long n : order) {
    if (e.ib[n] <= 0) continue;
    const Around a = around(n);
    const double D = cond(n, a.cP, 0), F = cond(n, a.cF, 0), B = cond(n, a.rP, 1),
                 H = cond(n, a.rF, 1), Z = cond(n, a.lP, 2), S = cond(n, a.lF, 2);
    const double E = -Z - B - D - F - H - S;
    const double hc = e.hcof[n];
    double r = e.rhs[n];
    if (a.lP >= 0) r -= Z * h[a.lP];
    if (a.rP >= 0) r -= B * h[a.rP];
    if (a.cP >= 0) r -= D * h[a.cP];
    r -= E * h[n];
    r -= hc * h[n];
    if (a.cF >= 0) r -= F * h[a.cF];
    if (a.rF >= 0) r -= H * h[a.rF];
    if (a.lF >= 0) r -= S * h[a.lF];
    const double ucL = get(uc, a.lP), urL = get(ur, a.lP), ulL = get(ul, a.lP), vL = get(v, a.lP);
    const double ucR = get(uc, a.rP), urR = get(ur, a.rP), ulR = get(ul, a.rP), vR = get(v, a.rP);
    const double ucC = get(uc, a.cP), urC = get(ur, a.cP), ulC = get(ul, a.cP), vC = get(v, a.cP);
    // The weights a = Z / wa, b = B / wb and c = D / w of the preceding layer, row and column
    // enter the step multiplied by all three denominators, with one division for the pivot's
    // reciprocal; the quotients are those of the formulas as they are written.
    const double wa = 1 + p * (urL + ucL), wb = 1 + p * (ulR + ucR);
    const double W = wa * wb;
    const double Aw = Z * wb, Bw = B * wa, Dw = D * W;
    const double sC = ulC + urC;
    const double w = 1.0 + p * sC;
    const double K = ((hc + E) * W - Aw * ulL - Bw * urR) +
                     p * (Aw * urL + Aw * ucL + Bw * ucR + Bw * ulR);
    const double dw = (K - Dw * ucC) + ((K + Dw) * p) * sC;
    EXPECT_NE(dw, 0.0);
    const double g = 1.0 / dw;
    v[n] = static_cast<float>(((accel * r * W - Aw * vL - Bw * vR) * w - Dw * vC) * g);
    uc[n] = static_cast<float>((F * W - p * (Bw * ucR + Aw * ucL)) * w * g);
    ur[n] = static_cast<float>(((H * W - p * (Aw * urL)) * w - (p * Dw) * urC) * g);
    ul[n] = static_cast<float>(((S * W - p * (Bw * ulR)) * w - (p * Dw) * ulC) * g);
    // The formulas as written, each weight and quotient divided out: the stored values may
    // differ only by the rounding of the last place.
    const double A = Z / (1 + p * (urL + ucL)), Bq = B / (1 + p * (ulR + ucR));
    const double C = D / (1 + p * (ulC + urC));
    const double d = p * (A * urL + A * ucL + Bq * ucR + C * urC + Bq * ulR + C * ulC) + hc + E -
                     A * ulL - Bq * urR - C * ucC;
    const float written[4] = {
        static_cast<float>((accel * r - A * vL - Bq * vR - C * vC) / d),
        static_cast<float>((F - p * (Bq * ucR + A * ucL)) / d),
        static_cast<float>((H - p * (C * urC + A * urL)) / d),
        static_cast<float>((S - p * (Bq * ulR + C * ulC)) / d)};
    const float stored[4] = {v[n], uc[n], ur[n], ul[n]};
    for (int q = 0; q < 4; ++q) {
      const float x = written[q];
      if (stored[q] != x && stored[q] != std::nextafter(x, 2 * x) &&
          stored[q] != std::nextafter(x, -2 * x)) {
        ++literalApart;
      }
    }
  }
  Largest largest;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const long n = *it;
    if (e.ib[n] <= 0) continue;
    const Around a = around(n);
    // The following row and layer first, the following column last.
    double x = v[n];
    if (a.rF >= 0) x -= static_cast<double>(ur[n]) * v[a.rF];
    if (a.lF >= 0) x -= static_cast<double>(ul[n]) * v[a.lF];
    if (a.cF >= 0) x -= static_cast<double>(uc[n]) * v[a.cF];
    v[n] = static_cast<float>(x);
    largest.offer(v[n], n);
    h[n] += v[n];
  }
  return {h, static_cast<float>(largest.value), largest.cell, literalApart};
}

// Small irregular grids; the deeper ones take the sweeps through several groups of layers
// swept side by side and a short last group, the last but one through many steps whose rows all
// go side by side, and the last has rows long enough for every width of vector the kernels
// take a row in (eight, four, two and one columns).
const Grid kGrids[] = {{7, 6, 3}, {5, 9, 2}, {4, 4, 1}, {3, 5, 2}, {9, 1, 2},  {1, 6, 3},
                       {6, 7, 1}, {11, 8, 2}, {2, 2, 2}, {6, 5, 6}, {4, 3, 9}, {3, 1, 5},
                       {7, 9, 4}, {25, 6, 5}};

TEST(SolverReference, ImplicitProcedureMatchesThePlainCellByCellIteration) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(std::to_string(g.nc) + "x" + std::to_string(g.nr) + "x" + std::to_string(g.nl));
    CellSystem s(g.nc, g.nr, g.nl, "ref_sip_" + std::to_string(g.nc * 100 + g.nr * 10 + g.nl));
    fillAquifer(s, g, static_cast<std::uint64_t>(g.nc * 97 + g.nr * 13 + g.nl), true);
    Sip sip;
    testing::prepareSip(s, sip,
                        "        10         5\n"
                        "      0.85    1.e-12         0     0.003         0\n");
    const std::span<const float> params = s.sim.view(sip.iterParams);
    for (int iter = 1; iter <= 4; ++iter) {
      SCOPED_TRACE("iteration " + std::to_string(iter));
      s.sim.iterIndex = iter;
      s.formulate();
      const Equations e = snapshot(s);
      const SipOutcome want = plainSip(e, params[(iter - 1) % 5], sip.accelParam, iter % 2 == 1);
      sipSolve(s.sim, sip);
      const std::span<const double> got = s.heads();
      long differ = 0;
      for (long n = 0; n < e.cells; ++n) differ += got[n] == want.h[n] ? 0 : 1;
      EXPECT_EQ(differ, 0);
      EXPECT_EQ(want.literalApart, 0);
      EXPECT_EQ(s.sim.view(sip.maxChangeByIter)[iter - 1], want.change);
      int k, i, j;
      e.place(want.cell, k, i, j);
      const std::span<const std::int32_t> cell = s.sim.view(sip.maxChangeCellByIter);
      EXPECT_EQ(cell[3 * (iter - 1)], k + 1);
      EXPECT_EQ(cell[3 * (iter - 1) + 1], i + 1);
      EXPECT_EQ(cell[3 * (iter - 1) + 2], j + 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// One conjugate-gradient call, cell by cell.

struct PcgSettings {
  int type;
  int boundFlag;
  float relax;
  float damp;
  float headCrit, residCrit;
  int mxiter, inner;
};

struct PcgRecord {
  float change, residual;
  long changeCell, residualCell;
  int first;
};

struct PcgOutcome {
  Equations e;  // the arrays after the call
  std::vector<PcgRecord> records;
  int converged = 0;
  float polyBound = 0;
};

// A dot product over the active cells in double precision, in eight partial sums: cell n adds
// to sum n mod 8 in grid order, and the sums are added pairwise at the end.
double activeDot(const Equations& e, const std::vector<float>& a, const std::vector<float>& b) {
  double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (long n = 0; n < e.cells; ++n) {
    if (e.ib[n] > 0) s[n % 8] += static_cast<double>(a[n]) * b[n];
  }
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// With the polynomial preconditioner the call works on a scaled copy: afterwards the model's
// conductances have only lost the faces of dead cells and its hcof and RHS are as they were.
PcgOutcome plainPcg(Equations e, const PcgSettings& set) {
  const long cells = e.cells, nc = e.nc, ls = e.ls;
  const bool scaled = set.type == 2;
  const std::vector<float> givenHcof = e.hcof, givenRhs = e.rhs;
  const double relax = set.type == 1 ? set.relax : 1.0f;
  std::vector<float> w(cells, 0.0f), z(cells, 0.0f), p(cells, 0.0f), dg(cells, 0.0f);
  auto forEach = [&](auto&& op) {
    for (int k = 0; k < e.nl; ++k)
      for (int i = 0; i < e.nr; ++i)
        for (int j = 0; j < e.nc; ++j) op(e.at(k, i, j), k, i, j);
  };
  // The neighbours in the order above, behind, left, right, front, below; -1 outside.
  auto neighbours = [&](int k, int i, int j, long n, long m[6]) {
    m[0] = k > 0 ? n - ls : -1;
    m[1] = i > 0 ? n - nc : -1;
    m[2] = j > 0 ? n - 1 : -1;
    m[3] = j < e.nc - 1 ? n + 1 : -1;
    m[4] = i < e.nr - 1 ? n + nc : -1;
    m[5] = k < e.nl - 1 ? n + ls : -1;
  };
  auto conductances = [&](int k, int i, int j, long n, float c[6]) {
    long m[6];
    neighbours(k, i, j, n, m);
    const int axis[6] = {2, 1, 0, 0, 1, 2};
    for (int q = 0; q < 6; ++q) c[q] = m[q] < 0 ? 0.0f : e.between(n, m[q], axis[q]);
  };

  // Set-up: inactive faces first, then the residuals.
  forEach([&](long n, int k, int i, int j) {
    if (e.ib[n] != 0) return;
    e.right[n] = 0;
    if (j > 0) e.right[n - 1] = 0;
    e.front[n] = 0;
    if (i > 0) e.front[n - nc] = 0;
    if (k < e.nl - 1) e.lower[n] = 0;
    if (k > 0) e.lower[n - ls] = 0;
    e.hcof[n] = 0;
    e.rhs[n] = 0;
  });
  forEach([&](long n, int k, int i, int j) {
    if (e.ib[n] == 0) return;
    if (i == e.nr - 1) e.front[n] = 0;
    if (j == e.nc - 1) e.right[n] = 0;
    float c[6];
    long m[6];
    conductances(k, i, j, n, c);
    neighbours(k, i, j, n, m);
    const double sum = static_cast<double>(c[0]) + c[1] + c[2] + c[3] + c[4] + c[5];
    if (sum == 0.0) {
      e.ib[n] = 0;
      e.hcof[n] = 0;
      e.rhs[n] = 0;
      return;
    }
    double q[6];
    for (int s = 0; s < 6; ++s) q[s] = m[s] < 0 ? 0.0 : (e.h[m[s]] - e.h[n]) * c[s];
    const double r = e.rhs[n] - q[0] - q[1] - q[2] - e.hcof[n] * e.h[n] - q[3] - q[4] - q[5];
    e.rhs[n] = static_cast<float>(r);
    if (scaled) e.hcof[n] = static_cast<float>(e.hcof[n] - sum);
    if (e.ib[n] < 0) e.rhs[n] = 0;
  });
  PcgOutcome out;
  const std::vector<float> right = e.right, front = e.front, lower = e.lower;
  float c1 = 0, c2 = 0, c3 = 0;
  if (scaled) {
    for (long n = 0; n < cells; ++n) {
      if (e.ib[n] == 0) continue;
      const float s = std::sqrt(-e.hcof[n]);
      if (e.front[n] > 0 && n + nc < cells) e.front[n] /= std::sqrt(-e.hcof[n + nc]) * s;
      if (e.right[n] > 0) e.right[n] /= std::sqrt(-e.hcof[n + 1]) * s;
      if (n < cells - ls && e.lower[n] > 0) e.lower[n] /= std::sqrt(-e.hcof[n + ls]) * s;
      if (e.ib[n] > 0) e.h[n] = s * e.h[n];
      e.rhs[n] = e.rhs[n] / s;
    }
    float bound = 0;
    if (set.boundFlag == 2) {
      bound = 2.0f;
    } else {
      forEach([&](long n, int k, int i, int j) {
        if (e.ib[n] <= 0) return;
        float c[6];
        conductances(k, i, j, n, c);
        const float sum = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + 1.0f +
                          std::fabs(c[3]) + std::fabs(c[4]) + std::fabs(c[5]);
        if (sum > bound) bound = sum;
      });
    }
    out.polyBound = bound;
    c1 = 2.25f * bound;
    c2 = 1.6875f * (bound * bound);
    c3 = 0.46875f * (bound * bound * bound);
  }
  // y := c r + A x in the scaled system, constant-head neighbours left out.
  auto polyOperator = [&](float c, const std::vector<float>& x, std::vector<float>& y) {
    forEach([&](long n, int k, int i, int j) {
      if (e.ib[n] <= 0) {
        y[n] = 0;
        return;
      }
      float cc[6];
      long m[6];
      conductances(k, i, j, n, cc);
      neighbours(k, i, j, n, m);
      float v = c * e.rhs[n];
      for (int q = 0; q < 3; ++q)
        if (m[q] >= 0 && e.ib[m[q]] >= 0) v += cc[q] * x[m[q]];
      v += -1.0f * x[n];
      for (int q = 3; q < 6; ++q)
        if (m[q] >= 0 && e.ib[m[q]] >= 0) v += cc[q] * x[m[q]];
      y[n] = v;
    });
  };

  double rhoPrevious = 0;
  for (int k = 1;; ++k) {
    double shift = 0;
    if (scaled) {
      w = e.rhs;
      polyOperator(c1, w, z);
      polyOperator(c2, z, w);
      polyOperator(c3, w, z);
    } else {
      float firstDiag = 0;
      bool restart = true;
      while (k == 1 && restart) {  // the factor of the call
        restart = false;
        for (long n = 0; n < cells && !restart; ++n) {
          if (e.ib[n] <= 0) continue;
          int kk, i, j;
          e.place(n, kk, i, j);
          float c[6];
          conductances(kk, i, j, n, c);
          const long back[3] = {n - 1, n - nc, n - ls};
          const float toBack[3] = {c[2], c[1], c[0]};
          const double diag = e.hcof[n] - (static_cast<double>(c[0]) + c[1] + c[2] + c[3] +
                                           c[4] + c[5]);
          // The squares and modification terms in the order left, behind, above.
          double sq[3] = {0, 0, 0}, md[3] = {0, 0, 0};
          for (int q = 0; q < 3; ++q) {
            const long m = back[q];
            if (m < 0 || dg[m] == 0) continue;
            const double cq = toBack[q];
            sq[q] = cq * cq / dg[m];
            if (set.type != 1) continue;
            const bool bottom = m / ls == e.nl - 1;
            const double lowerM = bottom ? 0.0 : e.lower[m];
            md[q] = q == 0   ? cq * (static_cast<double>(e.front[m]) + lowerM) / dg[m]
                    : q == 1 ? cq * (static_cast<double>(e.right[m]) + lowerM) / dg[m]
                             : cq * (static_cast<double>(e.right[m]) + e.front[m]) / dg[m];
          }
          dg[n] = static_cast<float>(diag * (1 + shift) - sq[0] - sq[1] - sq[2] -
                                     relax * (md[0] + md[1] + md[2]));
          if (firstDiag == 0 && dg[n] != 0) firstDiag = dg[n];
          if (static_cast<double>(firstDiag) * dg[n] <= 0) {
            shift = 1.5 * shift + 0.001;
            EXPECT_LE(shift, 0.5);
            if (shift > 0.5) return out;
            restart = true;
          }
        }
      }
      // The substitutions multiply by the reciprocal of the factor diagonal, in single
      // precision, and take the term along the row last.
      std::vector<float> g(cells, 0.0f);
      for (long n = 0; n < cells; ++n) g[n] = dg[n] != 0 ? 1.0f / dg[n] : 0.0f;
      for (long n = 0; n < cells; ++n) {
        if (e.ib[n] <= 0) continue;
        int kk, i, j;
        e.place(n, kk, i, j);
        float x = e.rhs[n];
        if (i > 0 && g[n - nc] != 0) x -= (e.front[n - nc] * g[n - nc]) * w[n - nc];
        if (kk > 0 && g[n - ls] != 0) x -= (e.lower[n - ls] * g[n - ls]) * w[n - ls];
        if (j > 0 && g[n - 1] != 0) x -= (e.right[n - 1] * g[n - 1]) * w[n - 1];
        w[n] = x;
      }
      for (long n = cells - 1; n >= 0; --n) {
        if (e.ib[n] <= 0) continue;
        int kk, i, j;
        e.place(n, kk, i, j);
        float x = g[n] * w[n];
        if (i < e.nr - 1) x -= (e.front[n] * g[n]) * z[n + nc];
        if (kk < e.nl - 1) x -= (e.lower[n] * g[n]) * z[n + ls];
        if (j < e.nc - 1) x -= (e.right[n] * g[n]) * z[n + 1];
        z[n] = x;
      }
    }
    const double rho = activeDot(e, e.rhs, z);
    for (long n = 0; n < cells; ++n) {
      p[n] = k == 1 ? z[n] : static_cast<float>(z[n] + (rho / rhoPrevious) * p[n]);
    }
    forEach([&](long n, int kk, int i, int j) {
      if (e.ib[n] <= 0) {
        w[n] = 0;
        return;
      }
      float c[6];
      long m[6];
      conductances(kk, i, j, n, c);
      neighbours(kk, i, j, n, m);
      float y = 0;
      bool any = false;
      auto add = [&](float t) {
        y = any ? y + t : t;
        any = true;
      };
      for (int q = 0; q < 3; ++q)
        if (m[q] >= 0) add(scaled ? c[q] * p[m[q]] : c[q] * (p[m[q]] - p[n]));
      add(scaled ? -p[n] : e.hcof[n] * p[n]);
      for (int q = 3; q < 6; ++q)
        if (m[q] >= 0) add(scaled ? c[q] * p[m[q]] : c[q] * (p[m[q]] - p[n]));
      w[n] = y;
    });
    const double curvature = activeDot(e, p, w);
    const double alpha = curvature == 0 ? 1.0 : rho / curvature;
    Largest dh, res;
    for (long n = 0; n < cells; ++n) {
      if (e.ib[n] <= 0) continue;
      const double change = alpha * p[n];
      const double residualChange = -alpha * w[n];
      e.h[n] += static_cast<double>(set.damp) * change;
      e.rhs[n] = static_cast<float>(e.rhs[n] + static_cast<double>(set.damp) * residualChange);
      dh.offer(change, n);
      res.offer(e.rhs[n], n);
    }
    PcgRecord rec{static_cast<float>(dh.value), static_cast<float>(res.value), dh.cell, res.cell,
                  k == 1 ? 1 : 0};
    if (scaled) {
      rec.change = static_cast<float>(dh.value / std::sqrt(-e.hcof[dh.cell]));
      rec.residual = static_cast<float>(res.value * std::sqrt(-e.hcof[res.cell]));
    }
    out.records.push_back(rec);
    const bool closed =
        std::fabs(rec.residual) <= set.residCrit && std::fabs(rec.change) <= set.headCrit;
    if (closed && (set.mxiter == 1 || k == 1)) out.converged = 1;
    rhoPrevious = rho;
    if (closed || k >= set.inner) break;
  }
  if (scaled) {
    for (long n = 0; n < cells; ++n) {
      if (e.ib[n] > 0) e.h[n] = e.h[n] / std::sqrt(-e.hcof[n]);
    }
    e.right = right;
    e.front = front;
    e.lower = lower;
    e.hcof = givenHcof;
    e.rhs = givenRhs;
  }
  out.e = std::move(e);
  return out;
}

template <class T>
long differences(std::span<const T> got, const std::vector<T>& want) {
  long count = 0;
  for (std::size_t n = 0; n < want.size(); ++n) count += got[n] == want[n] ? 0 : 1;
  return count;
}

std::string pcgRecords(const PcgSettings& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%10d%10d%10d\n%10.3g%10.3g%10.3g%10d%10d%10d%10.3g\n",
                c.mxiter, c.inner, c.type, c.headCrit, c.residCrit, c.relax, c.boundFlag, 0, 2,
                c.damp);
  return text;
}

TEST(SolverReference, ConjugateGradientsMatchThePlainCellByCellCall) {
  const PcgSettings settings[] = {
      {1, 0, 0.97f, 1.0f, 1e-9f, 1e-9f, 3, 25},  // modified incomplete Cholesky
      {3, 0, 0.5f, 0.7f, 1e-9f, 1e-9f, 3, 25},   // plain Cholesky, damped
      {2, 0, 1.0f, 1.0f, 1e-9f, 1e-9f, 3, 25},   // polynomial, bound from the matrix
      {2, 2, 1.0f, 0.6f, 1e-9f, 1e-9f, 3, 25},   // polynomial, bound 2
      {1, 0, 1.0f, 1.0f, 1e-3f, 1e-2f, 1, 60},   // one call closing on its own criteria
      {1, 0, 1.0f, 1.0f, 1e-4f, 1e-3f, 20, 6},   // calls until one closes at once
      {2, 0, 1.0f, 0.9f, 1e-4f, 1e-3f, 20, 6},
  };
  for (const PcgSettings& set : settings) {
    for (const Grid& g : kGrids) {
      const std::string name = std::to_string(set.type) + std::to_string(set.boundFlag) + "_" +
                               std::to_string(g.nc) + "x" + std::to_string(g.nr) + "x" +
                               std::to_string(g.nl) + "_" + std::to_string(set.mxiter);
      SCOPED_TRACE(name);
      CellSystem s(g.nc, g.nr, g.nl, "ref_pcg_" + name);
      fillAquifer(s, g, static_cast<std::uint64_t>(g.nc * 31 + g.nr * 7 + g.nl), false);
      Pcg pcg;
      testing::preparePcg(s, pcg, pcgRecords(set));
      for (int call = 1; call <= set.mxiter && s.sim.converged == 0; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        s.sim.iterIndex = call;
        s.formulate();
        const PcgOutcome want = plainPcg(snapshot(s), set);
        const int totalBefore = call == 1 ? 0 : pcg.innerIterTotal;
        ::testing::internal::CaptureStdout();  // the console lines
        pcgSolve(s.sim, pcg);
        ::testing::internal::GetCapturedStdout();
        const BasicArrays& a = s.sim.arrays;
        EXPECT_EQ(differences<double>(s.heads(), want.e.h), 0);
        EXPECT_EQ(differences<float>(s.sim.view(a.RHS), want.e.rhs), 0);
        EXPECT_EQ(differences<float>(s.sim.view(a.hcof), want.e.hcof), 0);
        EXPECT_EQ(differences<float>(s.sim.view(a.condRight), want.e.right), 0);
        EXPECT_EQ(differences<float>(s.sim.view(a.condFront), want.e.front), 0);
        EXPECT_EQ(differences<float>(s.sim.view(a.condLower), want.e.lower), 0);
        EXPECT_EQ(differences<std::int32_t>(s.iboundNow(), want.e.ib), 0);
        EXPECT_EQ(s.sim.converged, want.converged);
        if (set.type == 2) {
          EXPECT_EQ(pcg.polyBound, want.polyBound);
        }
        const std::span<const float> change = s.sim.view(pcg.maxChangeByIter);
        const std::span<const float> resid = s.sim.view(pcg.maxResidByIter);
        const std::span<const std::int32_t> changeCell = s.sim.view(pcg.maxChangeCellByIter);
        const std::span<const std::int32_t> residCell = s.sim.view(pcg.maxResidCellByIter);
        const std::span<const std::int32_t> first = s.sim.view(pcg.firstInnerFlag);
        ASSERT_FALSE(want.records.empty());
        for (std::size_t m = 0; m < want.records.size(); ++m) {
          SCOPED_TRACE("inner iteration " + std::to_string(m + 1));
          const std::size_t at = static_cast<std::size_t>(totalBefore) + m;
          const PcgRecord& r = want.records[m];
          EXPECT_EQ(change[at], r.change);
          EXPECT_EQ(resid[at], r.residual);
          EXPECT_EQ(first[at], r.first);
          int k, i, j;
          want.e.place(r.changeCell, k, i, j);
          EXPECT_EQ(changeCell[3 * at], k + 1);
          EXPECT_EQ(changeCell[3 * at + 1], i + 1);
          EXPECT_EQ(changeCell[3 * at + 2], j + 1);
          want.e.place(r.residualCell, k, i, j);
          EXPECT_EQ(residCell[3 * at], k + 1);
          EXPECT_EQ(residCell[3 * at + 1], i + 1);
          EXPECT_EQ(residCell[3 * at + 2], j + 1);
        }
      }
      // The settings with criteria that can be met close within their calls.
      if (set.headCrit >= 1e-4f) {
        EXPECT_EQ(s.sim.converged, 1);
      }
    }
  }
}

// A cell joined to a constant head only through a conductance below the smallest normal
// single-precision number still has a pivot that is not 0: the iteration takes the head of
// the constant-head cell instead of stopping on a zero pivot.
TEST(SolverReference, ImplicitProcedureKeepsTheSmallestConductances) {
  CellSystem s(3, 1, 1, "ref_sip_tiny");
  s.ibound = {-1, 1, 0};
  s.head = {5.0, 0.0, 0.0};
  s.setRight(1, 1, 1, 1e-40f);
  ASSERT_GT(s.condRight[0], 0.0f);
  Sip sip;
  testing::prepareSip(s, sip,
                      "        10         5\n"
                      "       1.0     0.001         0      0.01         0\n");
  s.sim.iterIndex = 1;
  s.formulate();
  sipSolve(s.sim, sip);
  EXPECT_EQ(s.heads()[1], 5.0);
  EXPECT_EQ(s.sim.view(sip.maxChangeByIter)[0], 5.0f);
}

// Heads that already satisfy the equations: every change and residual is exactly 0, and the
// records, tables and console lines show 0, never a negative zero, whatever the signs of the
// pivots and factor diagonals the zeros went through.
TEST(SolverReference, AnUnchangedSystemRecordsPlainZeros) {
  struct Case {
    const char* name;
    int type;  // 0: the implicit procedure, else the conjugate-gradient preconditioner
  };
  const Case cases[] = {{"sip", 0}, {"cholesky", 1}, {"polynomial", 2}, {"plain", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellSystem s(4, 3, 2, std::string("ref_zero_") + c.name);
    for (std::size_t n = 0; n < s.head.size(); ++n) s.head[n] = 12.5;
    s.ibound[0] = -1;
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
          if (j < 4) s.setRight(j, i, k, 2.0f);
          if (i < 3) s.setFront(j, i, k, 1.0f);
          if (k < 2) s.setLower(j, i, k, 0.5f);
        }
    const float* change = nullptr;
    const float* resid = nullptr;
    std::string console;
    Sip sip;
    Pcg pcg;
    if (c.type == 0) {
      testing::prepareSip(s, sip,
                          "        10         5\n"
                          "       1.0     0.001         0      0.01         0\n");
      s.runStep([&] { sipSolve(s.sim, sip); });
      change = s.sim.view(sip.maxChangeByIter).data();
      const std::string listing = s.listing();
      EXPECT_EQ(listing.find("-0."), std::string::npos) << listing;
    } else {
      PcgSettings set{c.type, 0, 1.0f, 1.0f, 1e-6f, 1e-6f, 4, 10};
      testing::preparePcg(s, pcg, pcgRecords(set));
      ::testing::internal::CaptureStdout();
      s.runStep([&] { pcgSolve(s.sim, pcg); });
      s.sim.units.at(0).flush();
      console = ::testing::internal::GetCapturedStdout();
      change = s.sim.view(pcg.maxChangeByIter).data();
      resid = s.sim.view(pcg.maxResidByIter).data();
      EXPECT_EQ(console,
                "Outer Iter  1 Inner Iter  1: Max DH=  0.000E+00 Max Flow Residual=  0.000E+00\n");
    }
    EXPECT_EQ(s.sim.converged, 1);
    EXPECT_EQ(change[0], 0.0f);
    EXPECT_FALSE(std::signbit(change[0]));
    if (resid != nullptr) {
      EXPECT_FALSE(std::signbit(resid[0]));
    }
    EXPECT_EQ(s.heads()[5], 12.5);
  }
}

}  // namespace
}  // namespace aq
