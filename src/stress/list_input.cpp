/*
 * Reads the count that opens a list's stress period and builds the texts that place an input
 * error. The count is returned as read, negative values included, so the caller decides what they
 * mean. The texts take the period from sim.periodIndex, which must already be the period being
 * read.
 */
#include "stress/list_input.h"

#include "core/input_context.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

int readListCount(Sim& sim, std::string_view code, int inputUnit, bool freeForm) {
  UnitFile& file = sim.units.at(inputUnit);
  int count = 0;
  auto context = [&] {
    return formatMessage("(1X,A,' INPUT: ERROR IN THE COUNT RECORD OF STRESS PERIOD',I4)", code,
                         sim.periodIndex);
  };
  readInContext(context, [&] {
    if (freeForm) {
      readFreeRecord(file, count);
    } else {
      std::string line = nextInputLine(file, [&] {
        return formatMessage("(A,' COUNT OF STRESS PERIOD',I4)", code, sim.periodIndex);
      });
      // The count stands in columns 1 to 10; what follows them is not read here.
      readLayoutFromLine(line, file, "(I10)", count);
    }
  });
  return count;
}

std::string listEntryName(const Sim& sim, std::string_view code, int entry) {
  return formatMessage("(A,' ENTRY',I6,' OF STRESS PERIOD',I4)", code, entry, sim.periodIndex);
}

std::string listEntryContext(const Sim& sim, std::string_view code, int entry, int count) {
  return formatMessage("(1X,A,' INPUT: ERROR IN ENTRY',I6,' OF',I6,' IN STRESS PERIOD',I4)",
                       code, entry, count, sim.periodIndex);
}

void stopCellOutsideGrid(const Sim& sim, std::string_view record, int layer, int row, int col,
                         const UnitFile& file) {
  // The line number is the file's current one, so the check has to run before another record is
  // read.
  throw Stop(formatMessage("(1X/1X,A,' LIES OUTSIDE THE GRID:',' LAYER',I6,', ROW',I6,"
                           "', COLUMN',I6/1X,'THE GRID HAS',I6,' LAYERS,',I6,' ROWS AND',I6,"
                           "' COLUMNS'/1X,'READ FROM ',A,', LINE',I6)",
                           record, layer, row, col, sim.numLayers, sim.numRows, sim.numCols,
                           file.describe(), file.lineNumber),
             kListing);
}

}  // namespace aq
