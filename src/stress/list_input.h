#pragma once
// What every list of cells reads alike: the count record of a stress period, the context
// line that an input error gains, and the check that a listed cell lies in the grid.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/input_context.h"
#include "core/sim.h"

namespace aq {

// The period's count: fixed form (I10), or the first value of a free-form record.
int readListCount(Sim& sim, std::string_view code, int inputUnit, bool freeForm);

// "WEL ENTRY     2 OF STRESS PERIOD   1": the record an entry of the period's list is read from.
std::string listEntryName(const Sim& sim, std::string_view code, int entry);

// The context line of an input error inside the period's list.
std::string listEntryContext(const Sim& sim, std::string_view code, int entry, int count);

// Stops the run, naming the record, the cell, the grid and the line last read from `file`.
[[noreturn]] void stopCellOutsideGrid(const Sim& sim, std::string_view record, int layer, int row,
                                      int col, const UnitFile& file);

// Stops the run as above when the cell is not in the grid. `record` is the record's name or a
// function that makes it; a function is called only when the cell lies outside, so a list read
// every period pays nothing for its entries' names.
template <class Record>
void checkCellInGrid(const Sim& sim, Record&& record, int layer, int row, int col,
                     const UnitFile& file) {
  if (layer >= 1 && layer <= sim.numLayers && row >= 1 && row <= sim.numRows && col >= 1 &&
      col <= sim.numCols) {
    return;
  }
  stopCellOutsideGrid(sim, contextText(record), layer, row, col, file);
}

// The cell of a list entry whose first three values hold layer, row and column as reals.
inline std::size_t listCell(const Sim& sim, const float* values) {
  return sim.cellIndex(static_cast<int>(values[2]), static_cast<int>(values[1]),
                       static_cast<int>(values[0]));
}

}  // namespace aq
