/*
 * Solves the flow equations directly by splitting them into an upper and a lower part, eliminating
 * the matrix and substituting to get head changes. de4Allocate reads the sizes and reserves the
 * arrays, de4ReadPrepare reads the controls and picks the iteration scheme, and de4Solve then runs
 * for the time steps, in that order. The factors stay in the pool between calls, so a solve may
 * reuse an earlier elimination and form only a new right-hand side. Iteration is absent, internal
 * (the loop in de4Solve) or external (repeated calls of de4Solve), depending on the iteration
 * limit and IFREQ.
 */
#include "solvers/de4.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/de4_matrix.h"
#include "solvers/solver.h"

namespace aq {

namespace {

constexpr std::string_view kName = "DE4";

bool noIteration(const De4& pkg) { return pkg.d4IterMax < 2; }
// With an iteration limit of 5, IFREQ 3 iterates externally and IFREQ 1 or 2 internally; with a
// limit of 1 neither happens.
bool externalIteration(const De4& pkg) { return !noIteration(pkg) && pkg.IFREQ == 3; }

// Builds a short-lived set of pointers into the pool. The counts and band width come from the last
// elimination, which is what a solve without a new one needs. The stride is the capacity MXBW, not
// the band width in use.
De4System systemOf(const Sim& sim, const De4& pkg) {
  De4System sys;
  sys.code = pkg.d4Direction;
  sys.upperWidth = pkg.d4UpperWidth;
  sys.bandStride = static_cast<std::size_t>(pkg.MXBW);
  sys.eqNumber = sim.view(pkg.d4EqNumber).data();
  sys.upperCoef = sim.view(pkg.upperCoef).data();
  sys.upperLinks = sim.view(pkg.upperLinks).data();
  sys.lowerBand = sim.view(pkg.lowerBand).data();
  sys.rhs = sim.view(pkg.d4Rhs).data();
  sys.upperCount = pkg.upperCount;
  sys.lowerCount = pkg.lowerCount;
  sys.bandWidth = pkg.lowerBandWidth;
  return sys;
}

// Whether this call eliminates the matrix afresh; the step length is remembered either way.
bool eliminationDue(const Sim& sim, De4& pkg) {
  // Comparing and storing in one go means this may run only once per solve: a second call would
  // see no change. With step lengths 10, 10, 12, the third step is due for a new elimination.
  const bool lengthChanged = sim.DELT != pkg.lastDelt;
  pkg.lastDelt = sim.DELT;
  if (!pkg.factored || pkg.IFREQ == 3) return true;
  // IFREQ 1 eliminates at the first step of the simulation, IFREQ 2 at the first step of each
  // stress period, and both again when the step length changes.
  if (pkg.IFREQ == 1) return (sim.periodIndex == 1 && sim.stepIndex == 1) || lengthChanged;
  return sim.stepIndex == 1 || lengthChanged;
}

[[noreturn]] void stopZeroDiagonal(const CellEquations& eq, const De4System& sys, int equation) {
  // The elimination reports an equation number, which is traced back through the numbering to a
  // grid cell the user can find.
  const GridCell c = eq.cellOf(de4CellOf(eq, sys, equation));
  throw Stop(formatMessage("(1X/1X,'ZERO DIAGONAL IN DE4 ELIMINATION AT LAYER',I3,',  ROW',I4,"
                           "',  COLUMN',I4/1X,'THE EQUATIONS ARE SINGULAR AT THIS CELL:',"
                           "' CHECK THE CONDUCTANCES AND HCOF NEAR IT')",
                           c.layer, c.row, c.col),
             kListing);
}

// Numbers the cells, assembles both parts of the matrix and eliminates them, checking the
// capacities on the way; the counts line is written when they differ from the last time.
void eliminate(Sim& sim, De4& pkg, const CellEquations& eq, De4System& sys) {
  de4Number(eq, sys);
  // The counts are known once the cells are numbered, and they must be checked before the assembly
  // fills arrays reserved for MXUP and MXLOW equations.
  if (sys.upperCount > pkg.MXUP || sys.lowerCount > pkg.MXLOW) {
    throw Stop(formatMessage("(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:'/1X,'MXUP MUST BE AT "
                             "LEAST',I8/1X,'MXLOW MUST BE AT LEAST',I8/1X,'CAPACITIES GIVEN: "
                             "MXUP =',I10,', MXLOW =',I10,';  NEEDED: MXUP =',I10,', MXLOW =',I10)",
                             sys.upperCount, sys.lowerCount, pkg.MXUP, pkg.MXLOW, sys.upperCount,
                             sys.lowerCount),
               kListing);
  }
  de4Assemble(eq, sys, true);
  sys.bandWidth = de4LowerBandWidth(sys);
  // The package still holds the previous counts at this point, so the comparison has to come
  // before they are replaced below.
  if (sys.upperCount != pkg.upperCount || sys.lowerCount != pkg.lowerCount ||
      sys.bandWidth != pkg.lowerBandWidth) {
    writeLayout(sim.list(),
                "(1X/1X,I7,' UPPER PART EQS.',I10,' LOWER PART EQS.    BAND WIDTH + 1 =',I5)",
                sys.upperCount, sys.lowerCount, sys.bandWidth);
  }
  // Cleared until the elimination has succeeded, so that a Stop on the way cannot leave the
  // package claiming usable factors.
  pkg.factored = false;
  pkg.upperCount = sys.upperCount;
  pkg.lowerCount = sys.lowerCount;
  pkg.lowerBandWidth = sys.bandWidth;
  // The band width can only be measured on the assembled matrix, hence this separate check, made
  // before the elimination works in a band stored with stride MXBW.
  if (sys.bandWidth > pkg.MXBW) {
    throw Stop(formatMessage("(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:'/1X,'MXBW MUST BE AT "
                             "LEAST',I5/1X,'CAPACITY GIVEN: MXBW =',I10,';  NEEDED: MXBW =',I10)",
                             sys.bandWidth, pkg.MXBW, sys.bandWidth),
               kListing);
  }
  const int singular = de4Eliminate(sys);
  if (singular != 0) stopZeroDiagonal(eq, sys, singular);
  pkg.factored = true;
  ++pkg.eliminations;
}

// One direct solve: the residual of the current heads (and, when due, a new factorization),
// the substitutions, and the change, times the acceleration, added to the heads of the cells
// that are still active.
LargestChange solveOnce(Sim& sim, De4& pkg, const CellEquations& eq, bool factorize, int count) {
  De4System sys = systemOf(sim, pkg);
  if (factorize) {
    eliminate(sim, pkg, eq, sys);
  } else {
    // The factors and the numbering from the last elimination stay in use, so they must belong
    // together.
    de4Assemble(eq, sys, false);
  }
  de4Substitute(sys);
  LargestChange largest = largestAboveZero();
  // A finite head times 0.0 adds 0, while an infinite or NaN head adds NaN that stays in the sum.
  // One test after the loop thus covers all the updated heads.
  double poison = 0.0;
  const float accel = pkg.accelParam;
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    const std::int32_t N = sys.eqNumber[n];
    // Equation number 0 marks a cell without an equation. The IBOUND test also passes over a cell
    // that was numbered at an earlier elimination but is no longer active.
    if (N == 0 || eq.ibound[n] <= 0) continue;
    // Equation numbers start at 1. The solution is a change of head, not a head: a value of 2.0
    // with acceleration 0.5 moves the head by 1.0, and that accelerated change is the one tested
    // for closure.
    const float change = sys.rhs[N - 1] * accel;
    largest.offer(change, n);
    eq.head[n] += change;
    poison += eq.head[n] * 0.0;
  }
  const bool internal = !noIteration(pkg) && !externalIteration(pkg);
  guardFinite(sim, kName, eq, poison, nullptr, internal ? count : 0);
  return largest;
}

void reportStep(Sim& sim, const De4& pkg, const CellEquations& eq, const LargestChange& largest,
                int count) {
  if (pkg.solverPrintMode == 2) return;
  UnitFile& list = sim.list();
  if (noIteration(pkg)) {
    const GridCell c = eq.cellOf(largest.cell);
    writeLayout(list,
                "(1X/1X,'MAXIMUM HEAD CHANGE IN TIME STEP',I3,' OF STRESS PERIOD',I3,' =',G15.5,"
                "' AT LAYER =',I3,', ROW =',I3,', COL=',I3)",
                sim.stepIndex, sim.periodIndex, static_cast<float>(largest.value), c.layer, c.row,
                c.col);
    return;
  }
  if (sim.stepIndex == 1) writeLayout(list, "(1X)");
  if (externalIteration(pkg)) {
    writeLayout(list, "(1X,I5,' EXTERNAL ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD',I3)",
                count, sim.stepIndex, sim.periodIndex);
  } else {
    writeLayout(list, "(1X,I5,' INTERNAL ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD',I3)",
                count, sim.stepIndex, sim.periodIndex);
  }
  // Print mode 0 alone gets the table, and only when the printout interval makes it due; mode 1
  // ends with the iteration count.
  if (pkg.solverPrintMode != 0 || !changeTablesDue(sim, pkg.changePrintInterval)) return;
  writeLayout(list,
              "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION:'/1X/1X,"
              "3('  HEAD CHANGE  LAY,ROW,COL')/1X,79('-'))");
  writeEntryTable(list, "((2X,3(2X,1P,G10.3,' (',I3,',',I3,',',I3,')')))", 3, nullptr,
                  sim.view(pkg.maxChangeByIter).data(), sim.view(pkg.maxChangeCellByIter).data(),
                  count);
  writeLayout(list, "(1X/1X)");
}

}  // namespace

void de4Allocate(Sim& sim, De4& pkg) {
  UnitFile& list = sim.list();
  const int unit = sim.unitOf(kDE4);
  writeLayout(list,
              "(1X/1X,'DE45 -- D4 DIRECT SOLUTION PACKAGE',', VERSION 5, 1/10/95  INPUT READ "
              "FROM UNIT',I3)",
              unit);
  UnitFile& in = sim.units.at(unit);
  readNamedRecord("DE4 RECORD 1: ITERATIONS, MXUP, MXLOW, MXBW",
                  [&] { readFreeRecord(in, pkg.d4IterMax, pkg.MXUP, pkg.MXLOW, pkg.MXBW); });
  // The limit also sizes the per-iteration arrays, so it has to be at least 1 before the space is
  // added up.
  if (pkg.d4IterMax < 1) pkg.d4IterMax = 1;
  const int nc = sim.numCols, nr = sim.numRows, nl = sim.numLayers;
  pkg.d4Direction = de4OrderingCode(nc, nr, nl);
  // A grid only one cell thick in some direction gives a cell at most four neighbours instead of
  // six, so each upper row needs two entries fewer.
  pkg.d4UpperWidth = std::min({nc, nr, nl}) == 1 ? 5 : 7;
  // Half the cells, rounded up: 9 cells give 5 upper and 4 lower, 10 give 5 and 5. The default for
  // MXLOW rests on this split even when the user has set MXUP.
  const int defaultUpper = (sim.numCells - 1) / 2 + 1;
  if (pkg.MXUP < 1) pkg.MXUP = defaultUpper;
  if (pkg.MXLOW < 1) pkg.MXLOW = sim.numCells - defaultUpper;
  if (pkg.MXBW < 1) pkg.MXBW = de4DefaultBandWidth(pkg.d4Direction, nc, nr, nl);
  writeLayout(list, "(1X,'MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =',I3)", pkg.d4IterMax);
  writeLayout(list,
              "(1X,'MAXIMUM EQUATIONS IN UPPER PART OF [A]:',I7/1X,'MAXIMUM EQUATIONS IN LOWER "
              "PART OF [A]:',I7/1X,'MAXIMUM BAND WIDTH OF [AL] PLUS 1:',I5)",
              pkg.MXUP, pkg.MXLOW, pkg.MXBW);
  const std::int64_t up = pkg.MXUP, low = pkg.MXLOW, width = pkg.d4UpperWidth;
  // This sum must match the reservations below term by term. With MXUP and MXLOW 50, width 5, MXBW
  // 12, 100 cells and 5 iterations it is 500 + 600 + 100 + 100 + 20 = 1320. It is formed in 64
  // bits because MXLOW times MXBW alone can pass the 32-bit range.
  const std::int64_t cells = 2 * up * width + low * pkg.MXBW + sim.numCells + up + low +
                             4 * static_cast<std::int64_t>(pkg.d4IterMax);
  const std::int64_t before = sim.pool.next;
  // Tested before the first reservation, so the message can name the DE4 capacities that are too
  // large.
  if (before - 1 + cells > std::numeric_limits<std::int32_t>::max()) {
    throw Stop(formatMessage("(1X,'THE DE4 CAPACITIES NEED',F16.0,' ELEMENTS OF X ARRAY, MORE "
                             "THAN IT CAN HOLD:'/1X,'THE BAND ALONE TAKES MXLOW * MXBW =',F16.0,"
                             "' ELEMENTS; GIVE SMALLER MXUP, MXLOW OR MXBW')",
                             static_cast<double>(cells), static_cast<double>(low * pkg.MXBW)),
               kListing);
  }
  pkg.upperCoef = sim.pool.reserve<float>(up * width);
  pkg.upperLinks = sim.pool.reserve<std::int32_t>(up * width);
  pkg.lowerBand = sim.pool.reserve<float>(low * pkg.MXBW);
  pkg.d4EqNumber = sim.pool.reserve<std::int32_t>(sim.numCells);
  pkg.d4Rhs = sim.pool.reserve<float>(up + low);
  // Three integers for each iteration hold the layer, row and column of its largest change.
  pkg.maxChangeCellByIter = sim.pool.reserve<std::int32_t>(3 * static_cast<std::int64_t>(pkg.d4IterMax));
  pkg.maxChangeByIter = sim.pool.reserve<float>(pkg.d4IterMax);
  writePoolUse(sim, before, {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY DE4')"});
}

void de4ReadPrepare(Sim& sim, De4& pkg) {
  UnitFile& list = sim.list();
  UnitFile& in = sim.units.at(sim.unitOf(kDE4));
  readNamedRecord("DE4 RECORD 2: IFREQ, PRINT MODE, ACCELERATION, CLOSURE, PRINTOUT INTERVAL", [&] {
    readFreeRecord(in, pkg.IFREQ, pkg.solverPrintMode, pkg.accelParam, pkg.headCloseCrit,
                   pkg.changePrintInterval);
  });
  // NaN compares false with everything, so it would slip through the test for zero or less that
  // follows.
  if (!std::isfinite(pkg.accelParam)) {
    stopBadSetting(in, kName, "ACCELERATION PARAMETER", pkg.accelParam, "IT MUST BE A NUMBER");
  }
  if (pkg.accelParam <= 0.0f) pkg.accelParam = 1.0f;
  if (pkg.changePrintInterval < 1) pkg.changePrintInterval = 999;
  if (pkg.solverPrintMode < 0 || pkg.solverPrintMode > 2) pkg.solverPrintMode = 0;
  // The choice of iteration scheme below depends on IFREQ, so it is validated first.
  if (pkg.IFREQ < 1 || pkg.IFREQ > 3) {
    throw Stop(formatMessage("(1X/1X,'INVALID VALUE FOR IFREQ PARAMETER:',I8/1X,'DE4 RECORD 2 "
                             "ON ',A,', LINE',I6,': IFREQ MUST BE 1, 2 OR 3')",
                             pkg.IFREQ, in.describe(), in.lineNumber),
               kListing);
  }
  if (noIteration(pkg)) {
    sim.MXITER = 1;
    pkg.internalIterMax = 1;
    // A single solve has no later pass to make up the rest, so the full change must be applied; a
    // factor of 0.5 would leave half of it out.
    pkg.accelParam = 1.0f;
    writeLayout(list, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION'/21X,46('-')/)");
    if (pkg.solverPrintMode == 2) {
      writeLayout(list, "(1X,'PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED')");
    }
  } else {
    if (externalIteration(pkg)) {
      // The outer loop repeats the whole formulation and each call here solves once. In the
      // internal case below the roles are swapped: one formulation, and up to d4IterMax solves in
      // de4Solve.
      sim.MXITER = pkg.d4IterMax;
      pkg.internalIterMax = 1;
      writeLayout(list, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL',' ITERATION'/21X,"
                        "52('-')/)");
    } else {
      sim.MXITER = 1;
      pkg.internalIterMax = pkg.d4IterMax;
      writeLayout(list, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL',' ITERATION'/21X,"
                        "52('-')/)");
    }
    writeLayout(list,
                "(1X,'MAXIMUM ITERATIONS =',I3/1X,'RELAXATION-ACCELERATION PARAMETER =',F10.6/"
                "1X,'HEAD CHANGE CRITERION FOR CLOSURE =',G15.5/1X,'D4 PRINTOUT INTERVAL =',I4)",
                pkg.d4IterMax, pkg.accelParam, pkg.headCloseCrit, pkg.changePrintInterval);
    if (pkg.solverPrintMode == 1) {
      writeLayout(list, "(1X,'CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS')");
    } else if (pkg.solverPrintMode == 2) {
      writeLayout(list, "(1X,'CONVERGENCE PRINTOUT WILL BE SUPPRESSED')");
    }
  }
  if (pkg.IFREQ == 3) {
    writeLayout(list, "(1X,'NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED',' EVERY TIME "
                      "EQUATIONS ARE REFORMULATED')");
  } else {
    writeLayout(list, "(1X,'LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY',' WHEN IT CHANGES -- "
                      "IFREQ=',I1)",
                pkg.IFREQ);
  }
}

void de4Solve(Sim& sim, De4& pkg) {
  const FlushSubnormals flush;
  const CellEquations eq = cellEquations(sim);
  // Asked once, ahead of the loop, because the answer also updates the remembered step length.
  const bool due = eliminationDue(sim, pkg);
  float* values = sim.view(pkg.maxChangeByIter).data();
  std::int32_t* cells = sim.view(pkg.maxChangeCellByIter).data();
  const bool external = externalIteration(pkg);
  int count = 0;
  LargestChange largest;
  do {
    ++count;
    // Only the first pass may eliminate. Later internal passes keep the factors and work from the
    // heads just updated.
    largest = solveOnce(sim, pkg, eq, due && count == 1, count);
    // An external iteration makes one pass per call, so count would always be 1; the outer
    // iteration number picks the slot instead.
    const int index = external ? sim.iterIndex : count;
    recordLargest(eq, largest, values, cells, static_cast<std::size_t>(index - 1));
    // Without iteration the single solve counts as converged whatever the size of its change. An
    // internal loop that uses up its passes leaves converged at 0.
    sim.converged = noIteration(pkg) || closes(largest, pkg.headCloseCrit) ? 1 : 0;
  } while (sim.converged == 0 && count < pkg.internalIterMax);
  // In external iteration the report waits for the call that ends the time step. The test comes
  // after converged has been set for this pass.
  if (external && !stepEnds(sim)) return;
  reportStep(sim, pkg, eq, largest, external ? sim.iterIndex : count);
}

}  // namespace aq
