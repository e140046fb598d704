#pragma once
// What the matrix solvers share: their input records, the cell equations as raw views of the
// basic arrays, the grid numbering of a cell for messages and tables, the record of the
// largest head change and the closure on it, the end-of-step report rules and tables, the
// pool accounting lines, and the guard that stops a run whose heads are no longer numbers.
//
// The cell equation of an active cell n with face neighbours m is
//   sum over m of C(n,m) * (h(m) - h(n)) + hcof(n) * h(n) = RHS(n),
// with the conductance toward column j-1 in condRight(j-1), toward j+1 in condRight(j),
// toward row i-1 in condFront(i-1), toward i+1 in condFront(i), toward layer k-1 in
// condLower(k-1) and toward k+1 in condLower(k).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/input_context.h"
#include "core/sim.h"
#include "io/freeform.h"
#include "io/layout.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace aq {

// Reads one input record of a solver: in free form when the basic package's FREE option is
// on, otherwise by its fixed layout. A reading error gains a line naming the record.
template <class... T>
void readSolverRecord(const Sim& sim, UnitFile& in, std::string_view record,
                      std::string_view layout, T&... targets) {
  readNamedRecord(record, [&] {
    if (sim.freeFormat != 0) {
      readFreeRecord(in, targets...);
    } else {
      readLayout(in, layout, targets...);
    }
  });
}

// While a solver runs, results below the smallest normal single-precision value are taken as
// 0. Far from every source of flow the preconditioned residual and the head changes decay
// geometrically from cell to cell; once they fall below about 1e-38 they carry nothing a head
// could show, yet arithmetic on such subnormal numbers is many times slower. Values the
// solver is given (conductances, hcof, RHS) are taken as they are, however small: a tiny
// conductance still joins two cells.
class FlushSubnormals {
 public:
#if defined(__SSE__) || defined(_M_X64)
  FlushSubnormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero); }
  ~FlushSubnormals() { _mm_setcsr(saved_); }

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  unsigned saved_;
#endif
};

// Layer, row and column of a cell, all 1-based; all 0 when there is no cell to name.
struct GridCell {
  int layer = 0, row = 0, col = 0;
};

inline constexpr std::size_t kNoCell = std::numeric_limits<std::size_t>::max();

struct CellEquations {
  int numCols = 0, numRows = 0, numLayers = 0;
  std::size_t numCells = 0;
  std::size_t layerCells = 0;  // numCols * numRows: the stride between layers
  double* head = nullptr;
  std::int32_t* ibound = nullptr;
  float* condRight = nullptr;
  float* condFront = nullptr;
  float* condLower = nullptr;  // layers 1 .. numLayers-1 only
  float* hcof = nullptr;
  float* rhs = nullptr;

  GridCell cellOf(std::size_t n) const {
    if (n == kNoCell) return {};
    const std::size_t k = n / layerCells, rest = n % layerCells;
    return {static_cast<int>(k) + 1, static_cast<int>(rest / numCols) + 1,
            static_cast<int>(rest % numCols) + 1};
  }
};

// Views of the basic arrays of a simulation whose pool has been created.
CellEquations cellEquations(const Sim& sim);

// The change of largest magnitude met so far in a pass, with its sign and cell. A later cell
// replaces the current one only when it is strictly larger; the first cell offered is taken
// even when its change is 0, so an iteration that changes nothing still names a cell. A zero
// change is kept as +0: a zero that went through a negative pivot is still no change.
struct LargestChange {
  double magnitude = -1.0;
  double value = 0.0;
  std::size_t cell = kNoCell;

  void offer(double v, std::size_t n) {
    const double m = std::fabs(v);
    if (m > magnitude) {
      magnitude = m;
      value = v + 0.0;
      cell = n;
    }
  }
  double size() const { return magnitude < 0 ? 0.0 : magnitude; }
};

// A running largest that starts at 0, so that only a nonzero change is ever taken: an
// iteration that changes nothing records 0 at no cell (layer, row and column 0).
inline LargestChange largestAboveZero() { return {0.0, 0.0, kNoCell}; }

// Whether an iteration closes: its largest change is within the criterion (equal counts).
inline bool closes(const LargestChange& largest, float headCloseCrit) {
  return largest.size() <= headCloseCrit;
}

// Stores a largest change at record `index` (0-based): its value, and its layer, row and
// column as three consecutive integers.
void recordLargest(const CellEquations& eq, const LargestChange& largest, float* values,
                   std::int32_t* cells, std::size_t index);

// The end-of-step report of every solver is written by the call that ends the time step's
// outer iterations: the one that closed, or the last one allowed.
inline bool stepEnds(const Sim& sim) { return sim.converged != 0 || sim.iterIndex == sim.MXITER; }

// The report shows the tables of the step's largest changes when the step did not converge,
// is the last of its period, or falls on the printout interval.
inline bool changeTablesDue(const Sim& sim, int changePrintInterval) {
  return sim.converged == 0 || sim.stepIndex == sim.numSteps ||
         (changePrintInterval > 0 && sim.stepIndex % changePrintInterval == 0);
}

// The end of one outer iteration of a solver whose iterations are the outer iterations:
// stops the run when `poison` shows a head that is no longer a number, records the largest
// change at `iterIndex`, closes on it, and when the step ends writes the iteration-count
// line (after an empty line in the first step) and, when due, the table of the largest
// change of every iteration.
void finishOuterIteration(Sim& sim, std::string_view solver, const CellEquations& eq,
                          double poison, const LargestChange& largest, float headCloseCrit,
                          int changePrintInterval, const PoolArray<float>& maxChangeByIter,
                          const PoolArray<std::int32_t>& maxChangeCellByIter);

// A table of entries written `perLine` to a line by `lineLayout`, one call per line; each
// entry gives its flag (when `flags` is not null), its value, and its layer, row and column.
void writeEntryTable(UnitFile& list, std::string_view lineLayout, int perLine,
                     const std::int32_t* flags, const float* values, const std::int32_t* cells,
                     int count);

// A head or residual that has become NaN or infinite compares as "not larger" with every
// other value, so it would slip through the closure test. Adding value * 0 to a running sum
// keeps the sum at 0 until such a value appears; a solver then looks for the cell and stops.
inline bool finiteSum(double sum) { return sum == 0.0; }

// The first active cell, in grid order, whose head or residual (when `residual` is given) is
// not a finite number; kNoCell when there is none.
std::size_t firstNonFiniteCell(const CellEquations& eq, const float* residual);

// Stops the run when `poison`, the sum of value * 0 over the heads (and residuals, when
// `residual` is given) that a pass wrote, shows one that is not a finite number; the message
// names the first such active cell in grid order.
void guardFinite(const Sim& sim, std::string_view solver, const CellEquations& eq, double poison,
                 const float* residual, int innerIter);

// Stops the run: the solution at the cell has become NaN or infinite. `innerIter` is 0 for a
// solver whose iterations are the outer iterations.
[[noreturn]] void stopNonFinite(const Sim& sim, std::string_view solver,
                                const CellEquations& eq, std::size_t cell, int innerIter);

// Stops the run on an input value that the solver cannot work with, naming the unit, the
// line, the value and what it must be.
[[noreturn]] void stopBadSetting(const UnitFile& file, std::string_view solver,
                                 std::string_view name, double value, std::string_view rule);

}  // namespace aq
