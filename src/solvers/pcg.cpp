#include "solvers/pcg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "solvers/pcg_matrix.h"
#include "solvers/solver.h"

namespace aq {

namespace {

constexpr std::string_view kName = "PCG";

// More records than the pool can hold count as one past its limit: the run stops after
// allocation all the same, and the counts of the packages after this one stay exact.
std::int64_t recordCount(const Sim& sim, const Pcg& pkg) {
  return std::min(static_cast<std::int64_t>(sim.MXITER) * pkg.innerIterMax, Pool::kLimit + 1);
}

// The largest change and residual of an inner iteration, brought back to the unscaled
// system when the matrix is scaled.
struct InnerResult {
  float change = 0, residual = 0;
  std::size_t changeCell = kNoCell, residualCell = kNoCell;
};

InnerResult unscaledMaxima(const CellEquations& eq, const PcgUpdate& u, bool scaled) {
  InnerResult res{static_cast<float>(u.head.value), static_cast<float>(u.residual.value),
                  u.head.cell, u.residual.cell};
  if (scaled) {
    if (res.changeCell != kNoCell) {
      res.change = static_cast<float>(u.head.value / std::sqrt(-eq.hcof[res.changeCell]));
    }
    if (res.residualCell != kNoCell) {
      res.residual = static_cast<float>(u.residual.value * std::sqrt(-eq.hcof[res.residualCell]));
    }
  }
  return res;
}

void record(const Sim& sim, const Pcg& pkg, const CellEquations& eq, const InnerResult& res,
            int k) {
  const std::size_t index = static_cast<std::size_t>(pkg.innerIterTotal - 1);
  LargestChange change, residual;
  change.value = res.change;
  change.cell = res.changeCell;
  residual.value = res.residual;
  residual.cell = res.residualCell;
  recordLargest(eq, change, sim.view(pkg.maxChangeByIter).data(),
                sim.view(pkg.maxChangeCellByIter).data(), index);
  recordLargest(eq, residual, sim.view(pkg.maxResidByIter).data(),
                sim.view(pkg.maxResidCellByIter).data(), index);
  sim.view(pkg.firstInnerFlag)[index] = k == 1 ? 1 : 0;
}

// A table of the step's inner iterations, four entries to a line, each with its flag.
void writeTable(UnitFile& list, std::string_view heading, const std::int32_t* flags,
                const float* values, const std::int32_t* cells, int count) {
  writeLayout(list, heading);
  writeEntryTable(list, "((1X,4(2X,I1,1X,G12.4,' (',I3,',',I3,',',I3,')')))", 4, flags, values,
                  cells, count);
  writeLayout(list, "('0')");
}

void reportStep(Sim& sim, Pcg& pkg) {
  if (!stepEnds(sim)) return;
  if (pkg.solverPrintMode <= 1) {
    UnitFile& list = sim.list();
    if (sim.stepIndex == 1) writeLayout(list, "('0')");
    writeLayout(list,
                "(1X,I5,' CALLS TO PCG ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD',I3/1X,I5,"
                "' TOTAL ITERATIONS')",
                sim.iterIndex, sim.stepIndex, sim.periodIndex, pkg.innerIterTotal);
    if (pkg.solverPrintMode != 1 && changeTablesDue(sim, pkg.changePrintInterval)) {
      if (pkg.precondType == 2) {
        writeLayout(list, "('0','B OF THE POLYNOMIAL PRECONDITIONING METHOD: ',E12.4)",
                    pkg.polyBound);
      }
      const std::int32_t* flags = sim.view(pkg.firstInnerFlag).data();
      writeTable(list,
                 "('0','MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES ','THE FIRST INNER "
                 "ITERATION):'/'0',4('    HEAD CHANGE  LAYER,ROW,COL')/1X,120('-'))",
                 flags, sim.view(pkg.maxChangeByIter).data(),
                 sim.view(pkg.maxChangeCellByIter).data(), pkg.innerIterTotal);
      writeTable(list,
                 "('0','MAXIMUM RESIDUAL FOR EACH ITERATION (1 INDICATES ','THE FIRST INNER "
                 "ITERATION):'/'0',4('     RESIDUAL    LAYER,ROW,COL')/1X,120('-'))",
                 flags, sim.view(pkg.maxResidByIter).data(),
                 sim.view(pkg.maxResidCellByIter).data(), pkg.innerIterTotal);
    }
  }
  pkg.innerIterTotal = 0;
}

// The polynomial preconditioner scales the whole system to a unit diagonal. Scaling the
// model's own conductances in place and back would round them anew at every call, and those
// of layers computed once for the run would wander by an ulp or more from call to call, until
// the residual at the start of a call can no longer close. So the call scales a copy: the
// model's conductances only lose the faces of inactive cells and the faces beyond the last
// column and row (which stay lost), and its hcof and RHS are left as the packages made them.
CellEquations scaledSystem(const Sim& sim, const Pcg& pkg, const CellEquations& eq) {
  CellEquations copy = eq;
  copy.hcof = sim.view(pkg.scaledDiag).data();
  copy.rhs = sim.view(pkg.scaledResidual).data();
  std::copy_n(eq.hcof, eq.numCells, copy.hcof);
  std::copy_n(eq.rhs, eq.numCells, copy.rhs);
  // The faces of dead cells go from the model's conductances; the residual and the diagonal
  // go to the copy.
  pcgPrepareSystem(copy, true);
  copy.condRight = sim.view(pkg.scaledRight).data();
  copy.condFront = sim.view(pkg.scaledFront).data();
  copy.condLower = sim.view(pkg.scaledLower).data();
  pcgScale(eq, copy);
  return copy;
}

}  // namespace

void pcgAllocate(Sim& sim, Pcg& pkg) {
  UnitFile& list = sim.list();
  writeLayout(list, "('0','PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE',', VERSION 2.1, 6/1/95')");
  UnitFile& in = sim.units.at(sim.unitOf(kPCG));
  int mxiter = 0;
  readLayout(in, "(3I10)", mxiter, pkg.innerIterMax, pkg.precondType);
  sim.MXITER = mxiter;
  writeLayout(list,
              "(' MAXIMUM OF',I4,' CALLS OF SOLUTION ROUTINE'/' MAXIMUM OF',I4,"
              "' INTERNAL ITERATIONS PER ','CALL TO SOLUTION ROUTINE'/"
              "' MATRIX PRECONDITIONING TYPE :',I5)",
              mxiter, pkg.innerIterMax, pkg.precondType);
  if (mxiter < 1) stopBadSetting(in, kName, "MXITER", mxiter, "IT MUST BE AT LEAST 1");
  if (pkg.innerIterMax < 1) {
    stopBadSetting(in, kName, "MAXIMUM INNER ITERATIONS", pkg.innerIterMax,
                   "IT MUST BE AT LEAST 1");
  }
  const std::int64_t before = sim.pool.next;
  const std::int64_t cells = sim.numCells;
  const std::int64_t records = recordCount(sim, pkg);
  pkg.pcgWork = sim.pool.reserve<float>(cells);
  pkg.pcgPrecond = sim.pool.reserve<float>(cells);
  pkg.pcgDirection = sim.pool.reserve<float>(cells);
  if (pkg.precondType != 2) {
    pkg.cholDiag = sim.pool.reserve<float>(cells);
  } else {
    pkg.scaledRight = sim.pool.reserve<float>(cells);
    pkg.scaledFront = sim.pool.reserve<float>(cells);
    const auto lowerFaces = static_cast<std::int64_t>(sim.arrays.condLower.count);
    pkg.scaledLower = sim.pool.reserve<float>(lowerFaces);
    pkg.scaledDiag = sim.pool.reserve<float>(cells);
    pkg.scaledResidual = sim.pool.reserve<float>(cells);
  }
  pkg.maxChangeByIter = sim.pool.reserve<float>(records);
  pkg.maxChangeCellByIter = sim.pool.reserve<std::int32_t>(3 * records);
  pkg.maxResidByIter = sim.pool.reserve<float>(records);
  pkg.maxResidCellByIter = sim.pool.reserve<std::int32_t>(3 * records);
  pkg.firstInnerFlag = sim.pool.reserve<std::int32_t>(records);
  if (pkg.precondType != 2) pkg.rowTerms.assign(pcgRowTermCount(sim.numCols), 0.0f);
  writePoolUse(sim, before,
               {.used = "(1X,I7,' ELEMENTS IN X ARRAY ARE USED BY PCG')",
                .total = "(1X,I7,' ELEMENTS OF X ARRAY USED OUT OF',I7)"});
}

void pcgReadPrepare(Sim& sim, Pcg& pkg) {
  UnitFile& list = sim.list();
  UnitFile& in = sim.units.at(sim.unitOf(kPCG));
  readLayout(in, "(3F10.0,3I10,F10.0)", pkg.headCloseCrit, pkg.residCloseCrit, pkg.relaxFactor,
             pkg.polyBoundFlag, pkg.changePrintInterval, pkg.solverPrintMode, pkg.dampFactor);
  writeLayout(list, "('0'///57X,'SOLUTION BY THE CONJUGATE-GRADIENT METHOD'/57X,43('-'))");
  writeLayout(list, "('0',38X,'MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =',I9)", sim.MXITER);
  writeLayout(list, "(' ',42X,'MAXIMUM ITERATIONS PER CALL TO PCG =',I9)", pkg.innerIterMax);
  writeLayout(list, "(' ',49X,'MATRIX PRECONDITIONING TYPE =',I9)", pkg.precondType);
  if (pkg.precondType == 2) writeLayout(list, "(' ',58X,'THE MATRIX WILL BE SCALED')");
  writeLayout(list,
              "(' ',26X,'RELAXATION FACTOR (ONLY USED WITH',' PRECOND. TYPE 1) =',E15.5/' ',"
              "19X,'PARAMETER OF POLYMOMIAL PRECOND.',' = 2 (2) OR IS CALCULATED :',I9)",
              pkg.relaxFactor, pkg.polyBoundFlag);
  writeLayout(list, "(' ',43X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", pkg.headCloseCrit);
  writeLayout(list, "(' ',39X,'RESIDUAL CHANGE CRITERION FOR CLOSURE =',E15.5)",
              pkg.residCloseCrit);
  if (pkg.changePrintInterval < 1) pkg.changePrintInterval = 999;
  writeLayout(list,
              "(' ',30X,'PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =',I9/' ',23X,"
              "'PRINTING FROM SOLVER IS LIMITED(1) OR ','SUPPRESSED (>1) =',I9)",
              pkg.changePrintInterval, pkg.solverPrintMode);
  if (pkg.dampFactor <= 0.0f) pkg.dampFactor = 1.0f;
  writeLayout(list, "(' ',59X,'DAMPING PARAMETER =',E15.5)", pkg.dampFactor);
  pkg.innerIterTotal = 0;
}

void pcgSolve(Sim& sim, Pcg& pkg) {
  const FlushSubnormals flush;
  const CellEquations model = cellEquations(sim);
  const bool scaled = pkg.precondType == 2;
  const PcgVectors v{sim.view(pkg.pcgWork).data(), sim.view(pkg.pcgPrecond).data(),
                     sim.view(pkg.pcgDirection).data(),
                     scaled ? nullptr : sim.view(pkg.cholDiag).data(),
                     scaled ? nullptr : pkg.rowTerms.data()};

  // Set-up of the call.
  if (pkg.precondType != 1) pkg.relaxFactor = 1.0f;
  const std::size_t bytes = model.numCells * sizeof(float);
  std::memset(v.work, 0, bytes);
  std::memset(v.precond, 0, bytes);
  std::memset(v.direction, 0, bytes);
  // Every Cholesky type clears its diagonal: the entries of cells that are not active are read
  // by their neighbours and must be 0.
  if (v.chol != nullptr) std::memset(v.chol, 0, bytes);
  pkg.firstCholDiag = 0.0f;
  pkg.rho = 0.0;
  // The system the iteration solves: the model's own, or its scaled copy.
  CellEquations eq = model;
  if (!scaled) {
    pcgPrepareSystem(eq, false);
  } else {
    eq = scaledSystem(sim, pkg, model);
    pkg.polyBound = pkg.polyBoundFlag == 2 ? 2.0f : pcgPolyBound(eq);
    const float b = pkg.polyBound;
    pkg.polyCoef[0] = 2.25f * b;
    pkg.polyCoef[1] = 1.6875f * (b * b);
    pkg.polyCoef[2] = 0.46875f * (b * b * b);
  }

  // Inner iterations.
  if (sim.iterIndex == 1) pkg.innerIterTotal = 0;
  sim.converged = 0;
  UnitFile& console = sim.units.at(0);
  for (int k = 1;; ++k) {
    ++pkg.innerIterTotal;
    pkg.diagShift = 0.0;
    if (scaled) {
      pcgPolyPrecondition(eq, v, pkg.polyCoef);
    } else {
      pcgCholeskyForward(eq, v, pkg, k == 1);
      pcgCholeskyBackward(eq, v);
    }
    pkg.rho = pcgActiveDot(eq, eq.rhs, v.precond);
    const double curvature = pcgDirectionProduct(
        eq, v, k == 1, k == 1 ? 0.0 : pkg.rho / pkg.rhoPrevious, scaled);
    // A zero curvature with a zero residual product only means there is nothing left to
    // solve (the heads already satisfy the equations); the step length then does not matter.
    if (curvature == 0.0 && pkg.rho != 0.0 && sim.MXITER == 1) {
      throw Stop(formatMessage("(/,' CONJUGATE-GRADIENT METHOD FAILED.'/' SET MXITER',"
                               "' GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION')"),
                 kListing);
    }
    pkg.stepLength = curvature == 0.0 ? 1.0 : pkg.rho / curvature;
    const PcgUpdate u = pcgUpdate(eq, v, pkg.stepLength, pkg.dampFactor);
    // A head or residual that is no longer a number stops the run, the heads unscaled first.
    if (scaled && !finiteSum(u.poison)) pcgUnscaleHeads(eq);
    guardFinite(sim, kName, eq, u.poison, eq.rhs, k);
    const InnerResult res = unscaledMaxima(eq, u, scaled);
    const bool closed =
        std::fabs(res.residual) <= pkg.residCloseCrit && std::fabs(res.change) <= pkg.headCloseCrit;
    bool done = false;
    if (closed) {
      done = true;
      if (sim.MXITER == 1 || k == 1) sim.converged = 1;
    }
    record(sim, pkg, eq, res, k);
    writeLayout(console,
                "('Outer Iter',I3,' Inner Iter',I3,': Max DH=',G11.3,' Max Flow Residual=',G11.3)",
                sim.iterIndex, k, res.change, res.residual);
    pkg.rhoPrevious = pkg.rho;
    if (done || k >= pkg.innerIterMax) break;
  }

  if (scaled) pcgUnscaleHeads(eq);
  reportStep(sim, pkg);
}

}  // namespace aq
