/*
 * Solves for head corrections instead of heads: for each row it numbers the active cells,
 * assembles their residual equations into a symmetric band, eliminates, and adds the scaled
 * solution to the heads. Rows are taken in order, so a row's residuals already contain the new
 * heads of the row before it. The band, right-hand side and numbering arrays are shared by all
 * rows and refilled for each. Allocation must come first, since it reserves these arrays and the
 * per-iteration records; the settings are read next, and each solve call then makes one sweep and
 * hands its largest change to the closure step.
 */
#include "solvers/sor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/solver.h"

namespace aq {

namespace {

constexpr std::string_view kName = "SOR";

// One row's slice: its equations numbered column by column, layer fastest, over the active
// cells only.
struct Slice {
  const CellEquations& eq;
  int row;               // 0-based
  float* band;           // numLayers + 1 entries per equation
  float* rhs;
  std::int32_t* number;  // equation number (1-based) per column * numLayers + layer, 0 if none
  std::size_t width;     // numLayers + 1

  std::size_t cell(int j, int k) const {
    return static_cast<std::size_t>(k) * eq.layerCells +
           static_cast<std::size_t>(row) * eq.numCols + j;
  }
  std::int32_t& numberAt(int j, int k) const {
    return number[static_cast<std::size_t>(j) * eq.numLayers + k];
  }
};

// Numbers the slice's active cells; returns their count.
int numberSlice(const Slice& s) {
  // Counting down the layers before moving to the next column keeps the band narrow. With 3 layers
  // all active, column 0 gets 1 to 3 and column 1 gets 4 to 6, so a coupled cell is at most 3
  // equations ahead; inactive cells only shorten that distance.
  int n = 0;
  for (int j = 0; j < s.eq.numCols; ++j) {
    for (int k = 0; k < s.eq.numLayers; ++k) {
      // Constant-head cells (negative ibound) get 0 as well: they have no equation, but their
      // heads still enter the residuals of their neighbours.
      s.numberAt(j, k) = s.eq.ibound[s.cell(j, k)] > 0 ? ++n : 0;
    }
  }
  return n;
}

// The equation of one active cell: its diagonal, its couplings to the next column and the
// next layer when they are in the slice, and its residual with the current heads (those of
// rows already swept included). Sums are taken in double precision and stored in single.
void assembleCell(const Slice& s, int j, int k, int L) {
  const CellEquations& eq = s.eq;
  const std::size_t n = s.cell(j, k);
  const double* h = eq.head;
  float* own = s.band + static_cast<std::size_t>(L - 1) * s.width;
  double r = eq.rhs[n], d = 0.0;
  // Every neighbour inside the grid adds to the diagonal and the residual, whether or not it has
  // an equation in this slice. Only couplings within the slice also go into the band.
  auto neighbour = [&](float conductance, std::size_t m) {
    const double c = conductance;
    d -= c;
    r -= h[m] * c;
  };
  if (j > 0) neighbour(eq.condRight[n - 1], n - 1);
  if (j < eq.numCols - 1) {
    neighbour(eq.condRight[n], n + 1);
    const int M = s.numberAt(j + 1, k);
    // Only forward couplings are stored, because the band is symmetric and the cell in the
    // previous column has already stored its own. With 3 layers all active, L = 2 has its
    // next-column neighbour at M = 5, so the coupling goes to entry 3.
    if (M > 0) own[M - L] = eq.condRight[n];
  }
  if (s.row > 0) neighbour(eq.condFront[n - eq.numCols], n - eq.numCols);
  if (s.row < eq.numRows - 1) neighbour(eq.condFront[n], n + eq.numCols);
  if (k > 0) neighbour(eq.condLower[n - eq.layerCells], n - eq.layerCells);
  if (k < eq.numLayers - 1) {
    neighbour(eq.condLower[n], n + eq.layerCells);
    // An active cell one layer down has the very next number, hence entry 1. In a one-layer grid
    // this branch is not reached, and entry 1 holds the next-column coupling.
    if (s.numberAt(j, k + 1) > 0) own[1] = eq.condLower[n];
  }
  d += eq.hcof[n];
  own[0] = static_cast<float>(d);
  // Example: one neighbour with conductance 2 and head 10, own head 9, hcof and RHS 0. Then d =
  // -2, r = -20 and the residual is -20 + 18 = -2; solved alone it gives a change of 1, which
  // brings the head to 10.
  s.rhs[L - 1] = static_cast<float>(r - h[n] * d);
}

[[noreturn]] void stopZeroPivot(const Slice& s, int equation) {
  int layer = 0, col = 0;
  // The solver reports only an equation number, so the cell is found by searching the numbering,
  // which must still be that of the failing row.
  for (int j = 0; j < s.eq.numCols; ++j) {
    for (int k = 0; k < s.eq.numLayers; ++k) {
      if (s.numberAt(j, k) == equation) layer = k + 1, col = j + 1;
    }
  }
  throw Stop(formatMessage("(1X/1X,'DIVIDE BY 0 IN SOR AT LAYER',I3,',  ROW',I4,',  COLUMN',I4/"
                           "1X,'THE SLICE EQUATION OF THIS CELL HAS A ZERO PIVOT: CHECK ITS',"
                           "' CONDUCTANCES AND HCOF')",
                           layer, s.row + 1, col),
             kListing);
}

}  // namespace

int sorSolveSlice(float* band, float* rhs, int n, int reach) {
  const std::size_t w = static_cast<std::size_t>(reach) + 1;
  for (int p = 0; p < n - 1; ++p) {
    const float* __restrict pivotRow = band + static_cast<std::size_t>(p) * w;
    if (pivotRow[0] == 0.0f) return p + 1;
    const float q = 1.0f / pivotRow[0];
    // Near the end of the system fewer than `reach` equations follow, and the limit keeps the
    // updates inside the band.
    const int ahead = std::min(reach, n - 1 - p);  // equations p + 1 .. p + ahead exist
    for (int t = 1; t <= ahead; ++t) {
      // A zero coupling changes nothing below it: the whole update is left out.
      if (pivotRow[t] == 0.0f) continue;
      const float c = q * pivotRow[t];
      float* __restrict target = band + static_cast<std::size_t>(p + t) * w;
      const int last = ahead - t;
      // Entry m of equation p + t couples it to p + t + m, which the pivot row holds at t + m.
      // Example: diagonals 4 and 5, coupling 2, right-hand sides 8 and 8. Here c = 0.5, the second
      // diagonal becomes 4 and its right-hand side 4, so the solution is 1 and then (8 - 2) / 4 =
      // 1.5.
      for (int m = 0; m <= last; ++m) target[m] -= pivotRow[t + m] * c;
      rhs[p + t] -= rhs[p] * c;
    }
  }
  const float* lastRow = band + static_cast<std::size_t>(n - 1) * w;
  if (lastRow[0] == 0.0f) return n;
  rhs[n - 1] = (1.0f / lastRow[0]) * rhs[n - 1];
  // Back substitution runs from the last equation up, so the entries of rhs ahead of p are already
  // solutions. The pivots divided by here were all tested for zero during elimination.
  for (int p = n - 2; p >= 0; --p) {
    const float* row = band + static_cast<std::size_t>(p) * w;
    const int ahead = std::min(reach, n - 1 - p);
    float s = 0.0f;
    for (int t = 1; t <= ahead; ++t) s += rhs[p + t] * row[t];
    rhs[p] = (rhs[p] - s) * (1.0f / row[0]);
  }
  return 0;
}

void sorAllocate(Sim& sim, Sor& pkg) {
  UnitFile& list = sim.list();
  const int unit = sim.unitOf(kSOR);
  writeLayout(list,
              "(1X/1X,'SOR5 -- SLICE-SUCCESSIVE OVERRELAXATION SOLUTION PACKAGE'/20X,"
              "'VERSION 5, 9/1/93 INPUT READ FROM UNIT',I3)",
              unit);
  UnitFile& in = sim.units.at(unit);
  int mxiter = 0;
  readSolverRecord(sim, in, "SOR RECORD 1: MXITER", "(I10)", mxiter);
  sim.MXITER = mxiter;
  writeLayout(list, "(1X,I5,' ITERATIONS ALLOWED FOR SOR CLOSURE')", mxiter);
  // The value is refused before anything is reserved, because it sets the length of the
  // per-iteration arrays.
  if (mxiter < 1) stopBadSetting(in, kName, "MXITER", mxiter, "IT MUST BE AT LEAST 1");
  const std::int64_t before = sim.pool.next;
  const std::int64_t sliceCells = static_cast<std::int64_t>(sim.numCols) * sim.numLayers;
  pkg.sliceBand = sim.pool.reserve<float>(sliceCells * (sim.numLayers + 1));
  pkg.sliceRhs = sim.pool.reserve<float>(sliceCells);
  pkg.sliceEqNumber = sim.pool.reserve<std::int32_t>(sliceCells);
  pkg.maxChangeByIter = sim.pool.reserve<float>(mxiter);
  pkg.maxChangeCellByIter = sim.pool.reserve<std::int32_t>(3 * static_cast<std::int64_t>(mxiter));
  writePoolUse(sim, before, {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY SOR')"});
}

void sorReadPrepare(Sim& sim, Sor& pkg) {
  UnitFile& list = sim.list();
  UnitFile& in = sim.units.at(sim.unitOf(kSOR));
  readSolverRecord(sim, in, "SOR RECORD 2: ACCELERATION, CLOSURE, PRINTOUT INTERVAL",
                   "(2F10.0,I10)", pkg.accelParam, pkg.headCloseCrit, pkg.changePrintInterval);
  if (!std::isfinite(pkg.accelParam)) {
    stopBadSetting(in, kName, "ACCELERATION PARAMETER", pkg.accelParam, "IT MUST BE A NUMBER");
  }
  // Zero would leave every head unchanged, so it is taken as 1, which applies the solved change
  // unscaled.
  if (pkg.accelParam == 0.0f) pkg.accelParam = 1.0f;
  if (pkg.changePrintInterval < 1) pkg.changePrintInterval = 999;
  writeLayout(list, "(1X///10X,'SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION'/10X,43('-'))");
  writeLayout(list, "(1X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", sim.MXITER);
  writeLayout(list, "(1X,16X,'ACCELERATION PARAMETER =',G15.5)", pkg.accelParam);
  writeLayout(list, "(1X,5X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", pkg.headCloseCrit);
  writeLayout(list, "(1X,5X,'SOR HEAD CHANGE PRINTOUT INTERVAL =',I9)", pkg.changePrintInterval);
}

void sorSolve(Sim& sim, Sor& pkg) {
  const FlushSubnormals flush;
  const CellEquations eq = cellEquations(sim);
  Slice s{eq,
          0,
          sim.view(pkg.sliceBand).data(),
          sim.view(pkg.sliceRhs).data(),
          sim.view(pkg.sliceEqNumber).data(),
          static_cast<std::size_t>(eq.numLayers) + 1};
  const float accel = pkg.accelParam;
  LargestChange largest = largestAboveZero();
  double poison = 0.0;
  for (s.row = 0; s.row < eq.numRows; ++s.row) {
    const int n = numberSlice(s);
    // A row without active cells must be skipped, since the elimination addresses equation n - 1
    // even for n = 0.
    if (n == 0) continue;
    // Assembly writes only the couplings that exist, so entries left from the previous row would
    // otherwise act as false couplings. Only the n equations in use need clearing.
    std::fill(s.band, s.band + static_cast<std::size_t>(n) * s.width, 0.0f);
    for (int j = 0; j < eq.numCols; ++j) {
      for (int k = 0; k < eq.numLayers; ++k) {
        const int L = s.numberAt(j, k);
        if (L > 0) assembleCell(s, j, k, L);
      }
    }
    const int zeroPivot = sorSolveSlice(s.band, s.rhs, n, eq.numLayers);
    if (zeroPivot != 0) stopZeroPivot(s, zeroPivot);
    for (int j = 0; j < eq.numCols; ++j) {
      for (int k = 0; k < eq.numLayers; ++k) {
        const int L = s.numberAt(j, k);
        if (L == 0) continue;
        const std::size_t cell = s.cell(j, k);
        // After the solve, rhs holds changes in place of residuals. Heads are updated only now,
        // when the whole slice has been solved against the old ones.
        const float change = accel * s.rhs[L - 1];
        eq.head[cell] += change;
        largest.offer(change, cell);
        poison += eq.head[cell] * 0.0;
      }
    }
  }
  finishOuterIteration(sim, kName, eq, poison, largest, pkg.headCloseCrit,
                       pkg.changePrintInterval, pkg.maxChangeByIter, pkg.maxChangeCellByIter);
}

}  // namespace aq
