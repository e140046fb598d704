#include "solvers/de4_matrix.h"

#include <algorithm>
#include <cstring>

namespace aq {

namespace {

// The grid axis (0 column, 1 row, 2 layer) of the outer, inner and implied index of each
// ordering code.
struct Axes {
  int outer, inner, implied;
};
constexpr Axes kAxes[6] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};

// Neighbour slots: 0 column j-1, 1 row i-1, 2 layer k-1, 3 layer k+1, 4 row i+1, 5 column
// j+1. The order in which an upper equation lists its neighbours so that their numbers
// increase: those on the previous diagonal (implied, inner, outer index one lower), then
// those on the next (outer, inner, implied index one higher).
constexpr int kSlotOrder[6][6] = {{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}, {0, 2, 1, 4, 3, 5},
                                  {2, 0, 1, 4, 5, 3}, {1, 2, 0, 5, 3, 4}, {2, 1, 0, 5, 4, 3}};

// The six face neighbours of a cell in slot order, with their conductances; absent outside
// the grid.
struct Neighbours {
  std::size_t cell[6];
  float conductance[6];
  bool present[6];
};

Neighbours neighboursOf(const CellEquations& eq, std::size_t n, int j, int i, int k) {
  Neighbours nb{};
  const std::size_t nc = static_cast<std::size_t>(eq.numCols), ls = eq.layerCells;
  // Each conductance is read only for a neighbour inside the grid: condLower has no entries
  // below the bottom layer.
  auto set = [&](int slot, bool inside, std::size_t m, const float* array, std::size_t at) {
    nb.present[slot] = inside;
    if (inside) {
      nb.cell[slot] = m;
      nb.conductance[slot] = array[at];
    }
  };
  set(0, j > 0, n - 1, eq.condRight, n - 1);
  set(1, i > 0, n - nc, eq.condFront, n - nc);
  set(2, k > 0, n - ls, eq.condLower, n - ls);
  set(3, k < eq.numLayers - 1, n + ls, eq.condLower, n);
  set(4, i < eq.numRows - 1, n + nc, eq.condFront, n);
  set(5, j < eq.numCols - 1, n + 1, eq.condRight, n);
  return nb;
}

// The sum over t = 1 .. last of x[t] * row[t], in eight running sums added at the end: the
// long sums of the backward substitution then run side by side.
float dotAhead(const float* __restrict x, const float* __restrict row, int last) {
  constexpr int kLanes = 8;
  float lane[kLanes] = {0, 0, 0, 0, 0, 0, 0, 0};
  int t = 1;
  for (; t + kLanes - 1 <= last; t += kLanes) {
    for (int l = 0; l < kLanes; ++l) lane[l] += x[t + l] * row[t + l];
  }
  float s = ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
  for (; t <= last; ++t) s += x[t] * row[t];
  return s;
}

std::size_t upperBase(const De4System& sys, int u) {
  return static_cast<std::size_t>(u) * static_cast<std::size_t>(sys.upperWidth);
}

}  // namespace

int de4OrderingCode(int numCols, int numRows, int numLayers) {
  if (numLayers <= numCols && numLayers <= numRows) return numCols >= numRows ? 1 : 2;
  if (numRows <= numCols && numRows <= numLayers) return numCols >= numLayers ? 3 : 4;
  return numRows >= numLayers ? 5 : 6;
}

int de4DefaultBandWidth(int code, int numCols, int numRows, int numLayers) {
  const int dims[3] = {numCols, numRows, numLayers};
  const Axes a = kAxes[code - 1];
  return dims[a.outer] * dims[a.inner] + 1;
}

void de4Number(const CellEquations& eq, De4System& sys) {
  std::memset(sys.eqNumber, 0, eq.numCells * sizeof(std::int32_t));
  const int dims[3] = {eq.numCols, eq.numRows, eq.numLayers};
  const Axes a = kAxes[sys.code - 1];
  const int no = dims[a.outer], np = dims[a.inner], nq = dims[a.implied];
  const int largest = no + np + nq;
  std::int32_t count = 0;
  for (int first : {3, 4}) {
    for (int s = first; s <= largest; s += 2) {
      for (int o = std::min(s - 2, no); o >= std::max(s - np - nq, 1); --o) {
        for (int p = std::min(s - o - 1, np); p >= std::max(s - o - nq, 1); --p) {
          int at[3];
          at[a.outer] = o;
          at[a.inner] = p;
          at[a.implied] = s - o - p;
          const std::size_t n = (static_cast<std::size_t>(at[2] - 1) * eq.numRows + (at[1] - 1)) *
                                    eq.numCols + (at[0] - 1);
          if (eq.ibound[n] > 0) sys.eqNumber[n] = ++count;
        }
      }
    }
    if (first == 3) sys.upperCount = count;
  }
  sys.lowerCount = count - sys.upperCount;
}

void de4Assemble(const CellEquations& eq, De4System& sys, bool eliminate) {
  if (eliminate) {
    const std::size_t entries = upperBase(sys, sys.upperCount);
    std::fill(sys.upperCoef, sys.upperCoef + entries, 0.0f);
    std::fill(sys.upperLinks, sys.upperLinks + entries, 0);
  }
  const int* order = kSlotOrder[sys.code - 1];
  std::size_t n = 0;
  for (int k = 0; k < eq.numLayers; ++k) {
    for (int i = 0; i < eq.numRows; ++i) {
      for (int j = 0; j < eq.numCols; ++j, ++n) {
        const std::int32_t N = sys.eqNumber[n];
        if (N == 0) continue;
        // A cell that has left the active cells since the numbering keeps its equation but
        // is not solved for: nothing drives it.
        if (eq.ibound[n] <= 0) {
          sys.rhs[N - 1] = 0.0f;
          continue;
        }
        const Neighbours nb = neighboursOf(eq, n, j, i, k);
        double r = eq.rhs[n], d = eq.hcof[n];
        for (int slot = 0; slot < 6; ++slot) {
          if (!nb.present[slot]) continue;
          const double c = nb.conductance[slot];
          d -= c;
          r -= eq.head[nb.cell[slot]] * c;
        }
        sys.rhs[N - 1] = static_cast<float>(r - eq.head[n] * d);
        if (!eliminate) continue;
        if (N > sys.upperCount) {
          sys.lowerBand[static_cast<std::size_t>(N - sys.upperCount - 1) * sys.bandStride] =
              static_cast<float>(d);
          continue;
        }
        const std::size_t base = upperBase(sys, N - 1);
        int L = 1;
        for (int e = 0; e < 6; ++e) {
          const int slot = order[e];
          if (!nb.present[slot]) continue;
          const std::int32_t M = sys.eqNumber[nb.cell[slot]];
          if (M == 0) continue;
          sys.upperLinks[base + L] = M;
          sys.upperCoef[base + L] = nb.conductance[slot];
          ++L;
        }
        sys.upperLinks[base] = L;
        sys.upperCoef[base] = static_cast<float>(d);
      }
    }
  }
}

int de4LowerBandWidth(const De4System& sys) {
  int lo = 999999, hi = 0;
  bool any = false;
  for (int u = 0; u < sys.upperCount; ++u) {
    const std::size_t base = upperBase(sys, u);
    const int last = sys.upperLinks[base] - 1;
    if (last < 1) continue;
    any = true;
    lo = std::min(lo, sys.upperLinks[base + 1] - (u + 1));
    hi = std::max(hi, sys.upperLinks[base + last] - (u + 1));
  }
  return any ? hi - lo + 1 : 1;
}

int de4Eliminate(De4System& sys) {
  const std::size_t stride = sys.bandStride;
  const int bw = sys.bandWidth;
  for (int p = 0; p < sys.lowerCount; ++p) {
    float* row = sys.lowerBand + static_cast<std::size_t>(p) * stride;
    std::fill(row + 1, row + bw, 0.0f);
  }
  // Upper part: each equation, coupled only to lower equations, is eliminated into the
  // lower equations of its neighbours.
  for (int u = 0; u < sys.upperCount; ++u) {
    const std::size_t base = upperBase(sys, u);
    const int last = sys.upperLinks[base] - 1;
    float* c = sys.upperCoef + base;
    const std::int32_t* m = sys.upperLinks + base;
    if (c[0] == 0.0f) return u + 1;
    const float g = 1.0f / c[0];
    for (int a = 1; a <= last; ++a) {
      const float f = g * c[a];
      float* row = sys.lowerBand + static_cast<std::size_t>(m[a] - sys.upperCount - 1) * stride;
      for (int b = a; b <= last; ++b) row[m[b] - m[a]] -= c[b] * f;
      c[a] = f;
    }
  }
  const int zero = de4FactorBand(sys.lowerBand, stride, sys.lowerCount, bw);
  return zero == 0 ? 0 : sys.upperCount + zero;
}

namespace {

// What a pivot row of the band hands on: the reciprocal of its diagonal and its last
// nonzero coupling.
struct Pivot {
  float* row;
  float g;
  int last;
};

// Applies pivot row p's elimination to the row `t` equations further on: that row's entries
// lose f times the pivot row's couplings from t on, and the pivot row keeps f in place of
// the coupling.
[[gnu::always_inline]] inline void eliminateInto(const Pivot& pivot, float* __restrict target,
                                                 int t) {
  float* __restrict row = pivot.row;
  if (row[t] == 0.0f) return;  // a zero coupling changes nothing below it
  const float f = pivot.g * row[t];
  for (int u = t; u <= pivot.last; ++u) target[u - t] -= f * row[u];
  row[t] = f;
}

}  // namespace

int de4FactorBand(float* band, std::size_t stride, int count, int bandWidth) {
  // Pivots are taken a few at a time: first each is applied to the later rows of its group,
  // in order; then the group is applied, pivot by pivot, to each row beyond it while that
  // row is in the cache. Every entry still receives the updates of its pivots in the order
  // of the pivots, so the factor is the one of the plain row-by-row elimination.
  constexpr int kGroup = 8;
  Pivot group[kGroup];
  for (int first = 0; first < count; first += kGroup) {
    const int size = std::min(kGroup, count - first);
    int reach = 0;  // the furthest row the group's pivots touch
    for (int k = 0; k < size; ++k) {
      const int p = first + k;
      float* row = band + static_cast<std::size_t>(p) * stride;
      if (row[0] == 0.0f) return p + 1;
      int last = std::min(bandWidth - 1, count - 1 - p);
      while (last > 0 && row[last] == 0.0f) --last;
      group[k] = {row, 1.0f / row[0], last};
      reach = std::max(reach, p + last);
      for (int t = 1; t <= last && p + t < first + size; ++t) {
        eliminateInto(group[k], band + static_cast<std::size_t>(p + t) * stride, t);
      }
    }
    for (int r = first + size; r <= reach; ++r) {
      float* target = band + static_cast<std::size_t>(r) * stride;
      for (int k = 0; k < size; ++k) {
        const int t = r - (first + k);
        if (t <= group[k].last) eliminateInto(group[k], target, t);
      }
    }
  }
  return 0;
}

void de4Substitute(const De4System& sys) {
  float* x = sys.rhs;
  const std::size_t stride = sys.bandStride;
  const int bw = sys.bandWidth, upper = sys.upperCount, lower = sys.lowerCount;
  for (int u = 0; u < upper; ++u) {
    const std::size_t base = upperBase(sys, u);
    const int last = sys.upperLinks[base] - 1;
    const float* f = sys.upperCoef + base;
    const std::int32_t* m = sys.upperLinks + base;
    for (int a = 1; a <= last; ++a) x[m[a] - 1] -= x[u] * f[a];
    x[u] = (1.0f / f[0]) * x[u];
  }
  // The lower system, row by row up to each row's last nonzero coupling: the zeros beyond it
  // are not visited, those before it change nothing.
  auto lastCoupling = [&](const float* row, int p) {
    int last = std::min(bw - 1, lower - 1 - p);
    while (last > 0 && row[last] == 0.0f) --last;
    return last;
  };
  for (int p = 0; p + 1 < lower; ++p) {
    const float* __restrict row = sys.lowerBand + static_cast<std::size_t>(p) * stride;
    float* __restrict xp = x + upper + p;
    const float xn = xp[0];
    for (int t = 1, end = lastCoupling(row, p); t <= end; ++t) xp[t] -= xn * row[t];
    xp[0] = (1.0f / row[0]) * xn;
  }
  if (lower > 0) {
    const float* row = sys.lowerBand + static_cast<std::size_t>(lower - 1) * stride;
    x[upper + lower - 1] = (1.0f / row[0]) * x[upper + lower - 1];
  }
  for (int p = lower - 2; p >= 0; --p) {
    const float* row = sys.lowerBand + static_cast<std::size_t>(p) * stride;
    float* xp = x + upper + p;
    xp[0] -= dotAhead(xp, row, lastCoupling(row, p));
  }
  for (int u = upper - 1; u >= 0; --u) {
    const std::size_t base = upperBase(sys, u);
    const int last = sys.upperLinks[base] - 1;
    const float* f = sys.upperCoef + base;
    const std::int32_t* m = sys.upperLinks + base;
    for (int a = 1; a <= last; ++a) x[u] -= f[a] * x[m[a] - 1];
  }
}

std::size_t de4CellOf(const CellEquations& eq, const De4System& sys, int equation) {
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (sys.eqNumber[n] == equation) return n;
  }
  return kNoCell;
}

}  // namespace aq
