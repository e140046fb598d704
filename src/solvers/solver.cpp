/*
 * Shared support for the iterative head solvers: it gathers the flow-equation arrays into one
 * view, logs the largest head change of each outer iteration, decides closure, prints the change
 * tables and stops the run on non-finite heads or bad settings. A solver passes its equations and
 * largest change to finishOuterIteration, which first checks for non-finite values, then records,
 * tests closure and reports if the step ends. Both stop routines format their text and throw Stop,
 * so control doesn't return to the solver.
 */
#include "solvers/solver.h"

#include <algorithm>
#include <string>

#include "io/layout.h"
#include "io/stop.h"

namespace aq {

// Fetches pointers through the simulation's views and copies no cell values, so writing through
// the result changes the model's own arrays.
CellEquations cellEquations(const Sim& sim) {
  CellEquations eq;
  eq.numCols = sim.numCols;
  eq.numRows = sim.numRows;
  eq.numLayers = sim.numLayers;
  // The cast comes before the product so that it is computed in std::size_t; in int, a large grid
  // could overflow.
  eq.layerCells = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  eq.numCells = eq.layerCells * sim.numLayers;
  const BasicArrays& a = sim.arrays;
  eq.head = sim.view(a.headNew).data();
  eq.ibound = sim.view(a.IBOUND).data();
  eq.condRight = sim.view(a.condRight).data();
  eq.condFront = sim.view(a.condFront).data();
  eq.condLower = sim.view(a.condLower).data();
  eq.hcof = sim.view(a.hcof).data();
  eq.rhs = sim.view(a.RHS).data();
  return eq;
}

// The index counts from zero and takes one slot in values and three in cells: index 2 fills
// values[2] and cells[6] to cells[8], in the order layer, row, column.
void recordLargest(const CellEquations& eq, const LargestChange& largest, float* values,
                   std::int32_t* cells, std::size_t index) {
  values[index] = static_cast<float>(largest.value);
  const GridCell c = eq.cellOf(largest.cell);
  cells[3 * index] = c.layer;
  cells[3 * index + 1] = c.row;
  cells[3 * index + 2] = c.col;
}

void writeEntryTable(UnitFile& list, std::string_view lineLayout, int perLine,
                     const std::int32_t* flags, const float* values, const std::int32_t* cells,
                     int count) {
  constexpr int kMostPerLine = 4, kMostItems = 5 * kMostPerLine;
  // The item buffer holds four entries of at most five items, so a perLine outside 1 to 4 falls
  // back to 4 and can't overrun it.
  if (perLine < 1 || perLine > kMostPerLine) perLine = kMostPerLine;
  const Layout& layout = compileProgramLayout(lineLayout);
  for (int first = 0; first < count; first += perLine) {
    OutItem items[kMostItems] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The last line may be short: 7 entries at 3 per line give lines of 3, 3 and 1. Only the items
    // filled in are passed on.
    const int entries = std::min(perLine, count - first);
    std::size_t used = 0;
    for (int e = 0; e < entries; ++e) {
      const int m = first + e;
      if (flags != nullptr) items[used++] = OutItem(flags[m]);
      items[used++] = OutItem(values[m]);
      for (int c = 0; c < 3; ++c) items[used++] = OutItem(cells[3 * m + c]);
    }
    writeItems(list, layout, std::span<const OutItem>(items, used));
  }
}

namespace {

// The iteration-count line and, when due, the table of the largest change of every iteration
// of the step: a line of five values and a line of their cells for each group of five.
void reportOuterIterations(Sim& sim, int changePrintInterval, const float* maxChange,
                           const std::int32_t* maxChangeCell) {
  UnitFile& list = sim.list();
  if (sim.stepIndex == 1) writeLayout(list, "(1X)");
  writeLayout(list, "(1X,I5,' ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD',I3)",
              sim.iterIndex, sim.stepIndex, sim.periodIndex);
  if (!changeTablesDue(sim, changePrintInterval)) return;
  writeLayout(list,
              "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION:'/1X/1X,5('   HEAD CHANGE')/1X,"
              "5(' LAYER,ROW,COL')/1X,70('-'))");
  // With 12 iterations the groups hold 5, 5 and 2 entries; the last starts at value 10 and at cell
  // number 30, three integers per iteration. The colon in the cell format ends a short line before
  // it prints empty parentheses.
  for (int first = 0; first < sim.iterIndex; first += 5) {
    const std::size_t count = static_cast<std::size_t>(std::min(5, sim.iterIndex - first));
    writeLayout(list, "(1X,5G14.4)", std::span<const float>(maxChange + first, count));
    writeLayout(list, "(1X,5(:,' (',I3,',',I3,',',I3,')'))",
                std::span<const std::int32_t>(maxChangeCell + 3 * first, 3 * count));
  }
  writeLayout(list, "(1X)");
}

}  // namespace

void finishOuterIteration(Sim& sim, std::string_view solver, const CellEquations& eq,
                          double poison, const LargestChange& largest, float headCloseCrit,
                          int changePrintInterval, const PoolArray<float>& maxChangeByIter,
                          const PoolArray<std::int32_t>& maxChangeCellByIter) {
  // Throws on a non-finite result, so such an iteration is neither recorded nor tested for
  // closure. The inner iteration 0 selects the outer-iteration wording of the message.
  guardFinite(sim, solver, eq, poison, nullptr, 0);
  float* values = sim.view(maxChangeByIter).data();
  std::int32_t* cells = sim.view(maxChangeCellByIter).data();
  // iterIndex counts from 1, the arrays from 0.
  recordLargest(eq, largest, values, cells, static_cast<std::size_t>(sim.iterIndex - 1));
  // Set before stepEnds is called, which has only sim to judge by.
  sim.converged = closes(largest, headCloseCrit) ? 1 : 0;
  if (stepEnds(sim)) reportOuterIterations(sim, changePrintInterval, values, cells);
}

// Skips cells whose ibound is zero or negative, and tests the residual only if one is given. The
// lowest cell index wins.
std::size_t firstNonFiniteCell(const CellEquations& eq, const float* residual) {
  for (std::size_t n = 0; n < eq.numCells; ++n) {
    if (eq.ibound[n] <= 0) continue;
    if (!std::isfinite(eq.head[n])) return n;
    if (residual != nullptr && !std::isfinite(residual[n])) return n;
  }
  return kNoCell;
}

// The caller's accumulated poison value makes the usual check a single test; the grid is scanned
// only once that test has failed, to find the cell to name.
void guardFinite(const Sim& sim, std::string_view solver, const CellEquations& eq, double poison,
                 const float* residual, int innerIter) {
  if (!finiteSum(poison)) {
    stopNonFinite(sim, solver, eq, firstNonFiniteCell(eq, residual), innerIter);
  }
}

void stopNonFinite(const Sim& sim, std::string_view solver, const CellEquations& eq,
                   std::size_t cell, int innerIter) {
  const GridCell c = eq.cellOf(cell);
  std::string text = formatLayout(
      "(1X/1X,A,' BECAME NAN OR INFINITE IN ',A,' AT LAYER',I3,',  ROW',I4,',  COLUMN',I4)",
      innerIter > 0 ? "HEAD OR RESIDUAL" : "HEAD", solver, c.layer, c.row, c.col);
  if (innerIter > 0) {
    text += formatLayout("(1X,'AT INNER ITERATION',I4,' OF OUTER ITERATION',I4,' OF TIME STEP',"
                         "I4,' IN STRESS PERIOD',I3)",
                         innerIter, sim.iterIndex, sim.stepIndex, sim.periodIndex);
  } else {
    text += formatLayout("(1X,'AT ITERATION',I4,' OF TIME STEP',I4,' IN STRESS PERIOD',I3)",
                         sim.iterIndex, sim.stepIndex, sim.periodIndex);
  }
  text += formatMessage(
      "(1X,'THE SOLUTION HAS DIVERGED: CHECK THE CONDUCTANCES, STORAGE AND STRESSES',"
      "' NEAR THIS CELL.')");
  throw Stop(text, kListing);
}

namespace {
std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \n");
  return s.substr(first, last - first + 1);
}
}  // namespace

// Whole values print as integers, others in general format: 5.0 shows as 5, while 0.5 keeps its
// decimals. The 2e9 bound keeps the cast to int in range, and NaN or infinity fails the test and
// takes the general format.
void stopBadSetting(const UnitFile& file, std::string_view solver, std::string_view name,
                    double value, std::string_view rule) {
  const bool whole = value == std::floor(value) && std::fabs(value) < 2e9;
  const std::string shown = whole ? trimmed(formatLayout("(I12)", static_cast<int>(value)))
                                  : trimmed(formatLayout("(G15.6)", static_cast<float>(value)));
  throw Stop(formatMessage("(1X,A,' INPUT ERROR ON ',A,', LINE',I6,': ',A,' = ',A,' -- ',A)",
                           solver, file.describe(), file.lineNumber, name, shown, rule),
             kListing);
}

}  // namespace aq
