#pragma once
// A hand-built system of cell equations for the solver tests: a grid, the basic arrays in the
// pool, the conductances, hcof, RHS, IBOUND and starting heads set by the test, a solver input
// file on its unit, and a listing file. The test's own copies of the arrays stay untouched, so
// the heads a solver returns can be checked against the original equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/hand_model.h"
#include "common/stops.h"
#include "core/sim.h"
#include "core/slots.h"
#include "solvers/de4.h"
#include "solvers/pcg.h"
#include "solvers/sip.h"
#include "solvers/sor.h"

namespace aq::testing {

class CellSystem {
 public:
  CellSystem(int nc, int nr, int nl, const std::string& name)
      : nc_(nc), nr_(nr), nl_(nl), dir_(::testing::TempDir() + "aq_solver_" + name + "_") {
    setGrid(sim, nl, nr, nc);
    sim.numSteps = 1;
    const std::size_t n = static_cast<std::size_t>(sim.numCells);
    condRight.assign(n, 0.0f);
    condFront.assign(n, 0.0f);
    condLower.assign(static_cast<std::size_t>(nc) * nr * (nl - 1), 0.0f);
    hcof.assign(n, 0.0f);
    rhs.assign(n, 0.0f);
    ibound.assign(n, 1);
    head.assign(n, 0.0);
    sim.units.open(6, dir_ + "list.txt");
    sim.listUnit = 6;
  }

  Sim sim;
  std::vector<float> condRight, condFront, condLower, hcof, rhs;
  std::vector<std::int32_t> ibound;
  std::vector<double> head;

  // 0-based index of cell (column j, row i, layer k), all 1-based.
  std::size_t at(int j, int i, int k) const {
    return (static_cast<std::size_t>(k - 1) * nr_ + (i - 1)) * nc_ + (j - 1);
  }

  // Writes the solver's input file and opens it on the package's unit.
  void input(int slot, const std::string& text) {
    openPackageInput(sim, slot, 10 + slot, dir_ + "input" + std::to_string(slot) + ".txt", text);
  }

  // The basic arrays of the cell equations, reserved as the basic package does (heads first).
  void reserveBasic() {
    reserveBasicArrays(sim, {.oldHeads = false, .widths = false, .buff = BasicReserve::Buff::None});
  }

  // Creates the pool and copies the whole system into it.
  void createPool() {
    ASSERT_TRUE(sim.pool.create());
    load();
  }

  void load() {
    copyInto(sim.arrays.condRight, condRight);
    copyInto(sim.arrays.condFront, condFront);
    copyInto(sim.arrays.condLower, condLower);
    copyInto(sim.arrays.IBOUND, ibound);
    copyInto(sim.arrays.headNew, head);
    formulate();
  }

  // What the formulating packages do at every outer iteration: hcof and RHS afresh.
  void formulate() {
    copyInto(sim.arrays.hcof, hcof);
    copyInto(sim.arrays.RHS, rhs);
  }

  // Outer iterations of one time step, as the driver runs them. Returns the iterations done.
  int runStep(const std::function<void()>& solve) {
    for (sim.iterIndex = 1; sim.iterIndex <= sim.MXITER; ++sim.iterIndex) {
      formulate();
      solve();
      if (sim.converged == 1) return sim.iterIndex;
    }
    sim.iterIndex = sim.MXITER;
    return sim.MXITER;
  }

  std::span<double> heads() { return sim.view(sim.arrays.headNew); }
  std::span<std::int32_t> iboundNow() { return sim.view(sim.arrays.IBOUND); }

  std::string listing() { return unitText(sim, 6); }

  // Conductance between two face neighbours, in the test's copies.
  void setRight(int j, int i, int k, float c) { condRight[at(j, i, k)] = c; }
  void setFront(int j, int i, int k, float c) { condFront[at(j, i, k)] = c; }
  void setLower(int j, int i, int k, float c) { condLower[at(j, i, k)] = c; }

  // Cuts cell (j, i, k) off the grid in the test's copies: its six conductances and its hcof
  // become 0. IBOUND, head and RHS are left to the test.
  void cutOff(int j, int i, int k) {
    hcof[at(j, i, k)] = 0.0f;
    if (j > 1) setRight(j - 1, i, k, 0.0f);
    if (j < nc_) setRight(j, i, k, 0.0f);
    if (i > 1) setFront(j, i - 1, k, 0.0f);
    if (i < nr_) setFront(j, i, k, 0.0f);
    if (k > 1) setLower(j, i, k - 1, 0.0f);
    if (k < nl_) setLower(j, i, k, 0.0f);
  }

  // The six conductances of a cell from the test's copies, 0 outside the grid.
  struct Faces {
    double c[6];
    long m[6];
  };
  Faces faces(std::size_t n) const {
    const long nc = nc_, ls = static_cast<long>(nc_) * nr_;
    const long k = static_cast<long>(n) / ls, i = (static_cast<long>(n) % ls) / nc,
               j = static_cast<long>(n) % nc;
    const long ln = static_cast<long>(n);
    Faces f{{0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}};
    if (j > 0) f.c[0] = condRight[ln - 1], f.m[0] = ln - 1;
    if (j < nc - 1) f.c[1] = condRight[ln], f.m[1] = ln + 1;
    if (i > 0) f.c[2] = condFront[ln - nc], f.m[2] = ln - nc;
    if (i < nr_ - 1) f.c[3] = condFront[ln], f.m[3] = ln + nc;
    if (k > 0) f.c[4] = condLower[ln - ls], f.m[4] = ln - ls;
    if (k < nl_ - 1) f.c[5] = condLower[ln], f.m[5] = ln + ls;
    return f;
  }

  // Residual of the original cell equation of cell n for heads h.
  double residual(std::span<const double> h, std::size_t n) const {
    const Faces f = faces(n);
    double sum = hcof[n] * h[n];
    for (int s = 0; s < 6; ++s) {
      if (f.m[s] >= 0 && ibound[f.m[s]] != 0) sum += f.c[s] * (h[f.m[s]] - h[n]);
    }
    return rhs[n] - sum;
  }

  double maxResidual(std::span<const double> h) const {
    double worst = 0;
    for (std::size_t n = 0; n < ibound.size(); ++n) {
      if (ibound[n] > 0) worst = std::max(worst, std::fabs(residual(h, n)));
    }
    return worst;
  }

  // Flow from the constant-head cells into the rest of the model.
  double constantHeadInflow(std::span<const double> h) const {
    double q = 0;
    for (std::size_t n = 0; n < ibound.size(); ++n) {
      if (ibound[n] >= 0) continue;
      const Faces f = faces(n);
      for (int s = 0; s < 6; ++s) {
        if (f.m[s] >= 0 && ibound[f.m[s]] > 0) q += f.c[s] * (h[n] - h[f.m[s]]);
      }
    }
    return q;
  }

  // The exact solution of the original equations, by Gaussian elimination over active cells.
  std::vector<double> directSolution() const {
    std::vector<long> row(ibound.size(), -1);
    long count = 0;
    for (std::size_t n = 0; n < ibound.size(); ++n) {
      if (ibound[n] > 0) row[n] = count++;
    }
    std::vector<double> a(static_cast<std::size_t>(count * count), 0.0), b(count, 0.0);
    for (std::size_t n = 0; n < ibound.size(); ++n) {
      if (row[n] < 0) continue;
      const long r = row[n];
      const Faces f = faces(n);
      double diag = hcof[n];
      b[r] = rhs[n];
      for (int s = 0; s < 6; ++s) {
        if (f.m[s] < 0 || ibound[f.m[s]] == 0) continue;
        diag -= f.c[s];
        if (row[f.m[s]] >= 0) a[r * count + row[f.m[s]]] += f.c[s];
        else b[r] -= f.c[s] * head[f.m[s]];
      }
      a[r * count + r] += diag;
    }
    for (long p = 0; p < count; ++p) {
      long best = p;
      for (long r = p + 1; r < count; ++r) {
        if (std::fabs(a[r * count + p]) > std::fabs(a[best * count + p])) best = r;
      }
      for (long c = 0; c < count; ++c) std::swap(a[p * count + c], a[best * count + c]);
      std::swap(b[p], b[best]);
      for (long r = p + 1; r < count; ++r) {
        const double m = a[r * count + p] / a[p * count + p];
        for (long c = p; c < count; ++c) a[r * count + c] -= m * a[p * count + c];
        b[r] -= m * b[p];
      }
    }
    std::vector<double> x(count, 0.0);
    for (long r = count - 1; r >= 0; --r) {
      double s = b[r];
      for (long c = r + 1; c < count; ++c) s -= a[r * count + c] * x[c];
      x[r] = s / a[r * count + r];
    }
    std::vector<double> h = head;
    for (std::size_t n = 0; n < ibound.size(); ++n) {
      if (row[n] >= 0) h[n] = x[row[n]];
    }
    return h;
  }

 private:
  template <class T>
  void copyInto(const PoolArray<T>& a, const std::vector<T>& from) {
    std::span<T> to = sim.view(a);
    std::copy(from.begin(), from.begin() + static_cast<long>(to.size()), to.begin());
  }

  int nc_, nr_, nl_;
  std::string dir_;
};

// A three-dimensional heterogeneous confined aquifer: conductances that vary from cell to cell
// and layer to layer, a constant-head column at one edge, an inactive corner, a pumping well
// (RHS += Q at its cell) and weak storage-like head-dependent terms where asked.
inline void buildAquifer(CellSystem& s, int nc, int nr, int nl, double pumping, bool storage) {
  for (int k = 1; k <= nl; ++k) {
    for (int i = 1; i <= nr; ++i) {
      for (int j = 1; j <= nc; ++j) {
        const double wave = 1.0 + 0.8 * std::sin(0.7 * j + 1.3 * i + 2.1 * k);
        const float t = static_cast<float>(10.0 * wave * (k == 2 ? 0.1 : 1.0));
        if (j < nc) s.setRight(j, i, k, t);
        if (i < nr) s.setFront(j, i, k, 0.7f * t);
        if (k < nl) s.setLower(j, i, k, static_cast<float>(0.5 * wave));
        if (j == 1) {
          s.ibound[s.at(j, i, k)] = -1;
          s.head[s.at(j, i, k)] = 100.0 + 0.5 * i;
        } else {
          s.head[s.at(j, i, k)] = 90.0;
        }
      }
    }
  }
  // An inactive corner: the flow package would have zeroed every conductance touching it.
  const std::size_t corner = s.at(nc, nr, nl);
  s.ibound[corner] = 0;
  s.head[corner] = 999.99;
  s.setRight(nc - 1, nr, nl, 0.0f);
  if (nr > 1) s.setFront(nc, nr - 1, nl, 0.0f);
  if (nl > 1) s.setLower(nc, nr, nl - 1, 0.0f);
  s.rhs[s.at(nc - 1, nr / 2 + 1, nl)] += static_cast<float>(pumping);
  if (storage) {
    for (std::size_t n = 0; n < s.hcof.size(); ++n) {
      if (s.ibound[n] > 0) {
        s.hcof[n] = -0.01f;
        s.rhs[n] += -0.01f * 90.0f;
      }
    }
  }
}

// A single column of `nr` rows and `nl` layers: front conductances that grow down the rows,
// vertical ones of 0.3, a constant head of 20 in the top cell of the first row and an RHS that
// varies from cell to cell; with `storage` > 0, every cell also has hcof -storage, its storage
// term drawing it towards 20.
inline void oneColumn(CellSystem& s, int nr, int nl, float storage) {
  for (int i = 1; i <= nr; ++i) {
    for (int k = 1; k <= nl; ++k) {
      if (i < nr) s.setFront(1, i, k, 2.0f + 0.5f * i);
      if (k < nl) s.setLower(1, i, k, 0.3f);
      if (storage > 0.0f) s.hcof[s.at(1, i, k)] = -storage;
      s.rhs[s.at(1, i, k)] = -storage * 20.0f - 0.2f * ((i + k) % 3);
    }
  }
  s.ibound[s.at(1, 1, 1)] = -1;
  s.head[s.at(1, 1, 1)] = 20.0;
}

// A 4 x 3 x 2 grid of unit conductances and hcof -0.5 in which the cell of column 3, row 2,
// layer 2 keeps no conductance and no hcof: its equation is 0 = RHS.
inline void isolatedCellGrid(CellSystem& s) {
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 4; ++j) {
        if (j < 4) s.setRight(j, i, k, 1.0f);
        if (i < 3) s.setFront(j, i, k, 1.0f);
        if (k < 2) s.setLower(j, i, k, 1.0f);
        s.hcof[s.at(j, i, k)] = -0.5f;
      }
    }
  }
  s.setRight(2, 2, 2, 0.0f);
  s.setRight(3, 2, 2, 0.0f);
  s.setFront(3, 1, 2, 0.0f);
  s.setFront(3, 2, 2, 0.0f);
  s.setLower(3, 2, 1, 0.0f);
  s.hcof[s.at(3, 2, 2)] = 0.0f;
}

// One active cell between two constant heads of 0, each joined by a conductance of 1: its
// head solves -2h = RHS, so RHS = -0.5 gives 0.25 and every change is a binary fraction.
inline void singleCell(CellSystem& s) {
  s.ibound = {-1, 1, -1};
  s.setRight(1, 1, 1, 1.0f);
  s.setRight(2, 1, 1, 1.0f);
  s.rhs[1] = -0.5f;
}

// Reads the solver's input records and runs its allocate and one-time readPrepare stages on a
// system the test has filled: the pool is created between the two, as the driver does.
template <class Solver>
void prepareSolver(CellSystem& s, int slot, Solver& solver, void (*allocate)(Sim&, Solver&),
                   void (*readPrepare)(Sim&, Solver&), const std::string& records) {
  s.input(slot, records);
  s.reserveBasic();
  allocate(s.sim, solver);
  s.createPool();
  readPrepare(s.sim, solver);
}

inline void prepareSip(CellSystem& s, Sip& sip, const std::string& records) {
  prepareSolver(s, kSIP, sip, sipAllocate, sipReadPrepare, records);
}

inline void prepareDe4(CellSystem& s, De4& de4, const std::string& records) {
  prepareSolver(s, kDE4, de4, de4Allocate, de4ReadPrepare, records);
}

inline void prepareSor(CellSystem& s, Sor& sor, const std::string& records) {
  prepareSolver(s, kSOR, sor, sorAllocate, sorReadPrepare, records);
}

inline void preparePcg(CellSystem& s, Pcg& pcg, const std::string& records) {
  prepareSolver(s, kPCG, pcg, pcgAllocate, pcgReadPrepare, records);
}

}  // namespace aq::testing
