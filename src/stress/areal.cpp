/*
 * Reads the inputs of stresses given as one value per grid column, checks layer numbers, finds the
 * cell a stress acts on and passes its budget terms to the writers. The functions keep no state:
 * options, flags and arrays go into storage supplied by the caller. Reading is wrapped in a
 * context that names the package and, after the first record, the stress period. A layer array
 * should pass through its range check before it is used to find cells, because the cell lookup
 * indexes with it directly.
 */
#include "stress/areal.h"

#include "core/input_context.h"
#include "io/array_read.h"
#include "io/budget_file.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/list_budget.h"

namespace aq {

void readArealOptions(Sim& sim, std::string_view code, int inputUnit, int& option,
                      int& cbcUnit) {
  UnitFile& file = sim.units.at(inputUnit);
  auto context = [&] { return formatMessage("(1X,A,' INPUT: ERROR IN THE FIRST RECORD')", code); };
  readInContext(context, [&] {
    if (sim.freeFormat) {
      readFreeRecord(file, option, cbcUnit);
    } else {
      std::string line =
          nextInputLine(file, [&] { return formatMessage("(A,' FIRST RECORD')", code); });
      readLayoutFromLine(line, file, "(2I10)", option, cbcUnit);
    }
  });
}

void readArealFlags(Sim& sim, std::string_view code, int inputUnit, std::array<int, 4>& flags,
                    int count) {
  UnitFile& file = sim.units.at(inputUnit);
  auto context = [&] {
    return formatMessage("(1X,A,' INPUT: ERROR IN THE FLAGS OF STRESS PERIOD',I4)", code,
                         sim.periodIndex);
  };
  readInContext(context, [&] {
    if (sim.freeFormat) {
      // All four flags are listed, and the span then cuts the list to the first `count`, so
      // `count` must lie between 0 and 4. Flags beyond it keep the values the caller gave them.
      const InItem items[] = {InItem(flags[0]), InItem(flags[1]), InItem(flags[2]),
                              InItem(flags[3])};
      readFree(file, std::span<const InItem>(items, count));
    } else {
      std::string line = nextInputLine(file, [&] {
        return formatMessage("(A,' FLAGS OF STRESS PERIOD',I4)", code, sim.periodIndex);
      });
      readLayoutFromLine(line, file, "(4I10)", std::span<std::int32_t>(flags.data(), count));
    }
  });
}

namespace {

std::string arrayContext(const Sim& sim, std::string_view code, std::string_view title24) {
  return formatMessage("(1X,A,' INPUT: ERROR IN THE ARRAY \"',A,'\" OF STRESS PERIOD',I4)", code,
                       title24, sim.periodIndex);
}

}  // namespace

void readColumnArray(Sim& sim, std::string_view code, std::span<float> values,
                     std::string_view title24, int inputUnit, bool perArea) {
  auto context = [&] { return arrayContext(sim, code, title24); };
  readInContext(context, [&] {
    readRealArray2D(ArrayInput{sim.units, inputUnit, sim.listUnit}, values, title24,
                    sim.numRows, sim.numCols, 0);
  });
  // Without the area factor the values stay exactly as the array reader left them.
  if (!perArea) return;
  std::span<const float> delr = sim.view(sim.arrays.DELR);
  std::span<const float> delc = sim.view(sim.arrays.DELC);
  std::size_t c = 0;
  for (int i = 0; i < sim.numRows; ++i) {
    // The index c runs along a row before going to the next, matching the array's order. Example:
    // a rate of 0.002 on a cell 100 by 50 becomes 0.002 * 5000 = 10. The product replaces the
    // rate, so applying it twice to the same values would count the area twice.
    for (int j = 0; j < sim.numCols; ++j, ++c) values[c] = delr[j] * values[c] * delc[i];
  }
}

void readColumnIntegers(Sim& sim, std::string_view code, std::span<std::int32_t> values,
                        std::string_view title24, int inputUnit) {
  auto context = [&] { return arrayContext(sim, code, title24); };
  readInContext(context, [&] {
    readIntArray2D(ArrayInput{sim.units, inputUnit, sim.listUnit}, values, title24,
                   sim.numRows, sim.numCols, 0);
  });
}

void checkLayerNumber(const Sim& sim, std::string_view code, std::string_view title24,
                      std::size_t column, int layer) {
  if (layer >= 1 && layer <= sim.numLayers) return;
  // Example: with 10 columns, index 23 is row 23 / 10 + 1 = 3 and column 23 % 10 + 1 = 4.
  const int i = static_cast<int>(column / sim.numCols) + 1;
  const int j = static_cast<int>(column % sim.numCols) + 1;
  throw Stop(formatMessage("(1X/1X,A,' INPUT, STRESS PERIOD',I4,':',A,' OF ROW',I6,"
                           "', COLUMN',I6,' IS',I10,', NOT A LAYER FROM 1 TO',I4)",
                           code, sim.periodIndex, title24, i, j, layer, sim.numLayers),
             kListing);
}

void readLayerIndex(Sim& sim, std::string_view code, std::span<std::int32_t> layers,
                    std::string_view title24, int inputUnit) {
  readColumnIntegers(sim, code, layers, title24, inputUnit);
  // The check starts once the whole array is in, and the first bad value in row order stops the
  // run.
  for (std::size_t c = 0; c < layers.size(); ++c) {
    checkLayerNumber(sim, code, title24, c, layers[c]);
  }
}

std::size_t columnCell(const Sim& sim, int option, std::span<const std::int32_t> ibound,
                       std::span<const std::int32_t> layers, std::size_t c, int& layerFound) {
  // Cells of one column lie this far apart in ibound, so layer k of column c is at c + (k - 1) *
  // nrc.
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  if (option == 3) {
    for (int k = 1; k <= sim.numLayers; ++k) {
      std::size_t cell = c + (k - 1) * nrc;
      // A constant-head cell ends the search, while inactive cells are passed over. From the top
      // down, ibound 0, 1, 1 gives layer 2, but 0, -1, 1 gives no cell.
      if (ibound[cell] < 0) return kNoColumnCell;
      if (ibound[cell] > 0) {
        layerFound = k;
        return cell;
      }
    }
    return kNoColumnCell;
  }
  // Any option other than 2 or 3 acts on layer 1, and `layers` is read only for option 2.
  // `layerFound` is left untouched on this path, so the caller must not rely on it here.
  int k = option == 2 ? layers[c] : 1;
  std::size_t cell = c + (k - 1) * nrc;
  return ibound[cell] > 0 ? cell : kNoColumnCell;
}

void rejectFirstReuse(const Sim& sim, std::string_view code, std::string_view arrayName) {
  // This stops the run unconditionally; the caller decides whether the array has been read before.
  throw Stop(formatMessage("(1X/1X,A,' INPUT, STRESS PERIOD',I4,': ',A,' IS TO BE REUSED',"
                           "' BUT HAS NEVER BEEN READ')",
                           code, sim.periodIndex, arrayName),
             kListing);
}

void saveArealBudget(Sim& sim, int mode, std::string_view label, int cbcUnit,
                     std::span<const std::int32_t> layers, int option) {
  // The budget terms must already be in BUFF when this is called. A mode other than 1 or 2 writes
  // nothing.
  std::span<const float> buff = sim.view(sim.arrays.BUFF);
  if (mode == 1) {
    saveBudgetGrid(sim, cbcUnit, label);
  } else if (mode == 2) {
    writeBudgetLayerIndicator(sim.stepIndex, sim.periodIndex, label, budgetFile(sim.units, cbcUnit, label),
                              buff, layers, option, sim.numCols, sim.numRows, sim.numLayers,
                              &sim.list(), sim.DELT, sim.periodTime, sim.totalTime);
  }
}

}  // namespace aq
