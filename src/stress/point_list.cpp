/*
 * Keeps a package's list of cells as rows of floats in the pool and carries it from input to
 * budget. Allocation fixes the row width from the package's value count and the option words, and
 * every later step finds its fields by that width. Each period either keeps the old rows or
 * overwrites them from the first one on. The budget then walks the current rows, asks the
 * package's flow function for each active cell and passes the results to a ListBudget. Differences
 * between packages come in through the kind table and the flow function.
 */
#include "stress/point_list.h"

#include <algorithm>
#include <utility>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "io/words.h"
#include "stress/list_budget.h"
#include "stress/list_input.h"

namespace aq {

namespace {

constexpr int kMaxValues = 6;  // layer, row, column and at most three package values
// Layer, row, column, package values, entry number and auxiliary values of one listed line.
constexpr int kMaxEntryItems = kMaxValues + 1 + kMaxAuxiliary;

// Builds each element from OutItem(0), so no default constructor is needed. Callers fill the front
// of the array and pass on a span of just that part.
template <std::size_t N>
std::array<OutItem, N> blankItems() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<OutItem, N>{((void)I, OutItem(0))...};
  }(std::make_index_sequence<N>{});
}

std::string firstRecordContext(const PointListKind& kind) {
  return formatMessage("(1X,A,' INPUT: ERROR IN THE FIRST RECORD')", kind.code);
}

constexpr std::size_t kRecordLength = 151;  // list records are read up to this column

// The next number word of a list record. A record may run beyond the 80 columns that the word
// parser sees; then the parser is given the rest of the record from the word's first column.
void numberWord(Sim& sim, std::string& line, int& column, int convert, int unit, int& intValue,
                float& realValue) {
  int start = 0, end = 0;
  if (line.size() <= static_cast<std::size_t>(kLineLength)) {
    parseWord(line, column, start, end, convert, intValue, realValue, sim.listUnit, unit);
    return;
  }
  // Columns count from 1 and string indexes from 0. Blanks and commas are skipped here so that the
  // word itself starts the shortened text, which leaves the parser the most room.
  std::size_t from = static_cast<std::size_t>(std::max(column, 1)) - 1;
  while (from < line.size() && (line[from] == ' ' || line[from] == ',')) ++from;
  std::string rest = from < line.size() ? line.substr(from) : std::string();
  int restColumn = 1;
  parseWord(rest, restColumn, start, end, convert, intValue, realValue, sim.listUnit, unit);
  // Turns the position in the shortened text back into one in the full record. With `from` 86 and
  // restColumn 6 the next column is 92, the same character in both.
  column = static_cast<int>(from) + restColumn;
}

int wordInteger(Sim& sim, std::string& line, int& column, int unit) {
  int value = 0;
  float real = 0;
  numberWord(sim, line, column, kWordInteger, unit, value, real);
  return value;
}

float wordReal(Sim& sim, std::string& line, int& column, int unit) {
  int value = 0;
  float real = 0;
  numberWord(sim, line, column, kWordReal, unit, value, real);
  return real;
}

std::string padded16(std::string_view word) {
  std::string name(word.substr(0, 16));
  name.resize(16, ' ');
  return name;
}

// The option words after the two counts: budget slot and auxiliary names.
void readOptions(Sim& sim, PointList& list, const PointListKind& kind, std::string& line,
                 int column, int unit) {
  UnitFile& out = sim.list();
  // Words are taken until one is not a known option; a blank rest of the line ends the loop the
  // same way. The order of the options does not matter, and an AUX word uses up the word after it
  // as its name.
  for (;;) {
    int start = 0, end = 0, ival = 0;
    float rval = 0;
    parseWord(line, column, start, end, kWordUpper, ival, rval, sim.listUnit, unit);
    if (wordIs(line, start, end, "CBCALLOCATE") || wordIs(line, start, end, "CBC")) {
      list.cbcAllocated = true;
      writeLayout(out, "(1X,'MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS')");
    } else if (wordIs(line, start, end, "AUXILIARY") || wordIs(line, start, end, "AUX")) {
      parseWord(line, column, start, end, kWordUpper, ival, rval, sim.listUnit, unit);
      // Once kMaxAuxiliary names are held, a further name is still consumed but neither stored nor
      // echoed, so auxCount stays within auxNames and the row width stays bounded.
      if (list.auxCount < kMaxAuxiliary) {
        std::string& name = list.auxNames[list.auxCount++];
        name = padded16(wordText(line, start, end));
        writeLayout(out, kind.auxName, name);
      }
    } else {
      return;
    }
  }
}

// Reads one list record: the cell, and into `record` the package values and the auxiliary
// values; the cell is stored by the caller once it is known to lie in the grid.
void readEntry(Sim& sim, const PointList& list, const PointListKind& kind, int unit,
               int entry, float* record, int& layer, int& row, int& col) {
  UnitFile& file = sim.units.at(unit);
  std::string line = nextInputLine(file, [&] { return listEntryName(sim, kind.code, entry); });
  if (line.size() > kRecordLength) line.resize(kRecordLength);
  float* values = record + 3;
  // valueCount includes layer, row and column, so a kind with 5 has 2 package values, at record[3]
  // and record[4].
  const int valueCount = kind.valueCount - 3;
  int column = 1;
  if (sim.freeFormat) {
    layer = wordInteger(sim, line, column, unit);
    row = wordInteger(sim, line, column, unit);
    col = wordInteger(sim, line, column, unit);
    for (int v = 0; v < valueCount; ++v) values[v] = wordReal(sim, line, column, unit);
  } else {
    readLayoutFromLine(line, file, kind.fixedRecord, layer, row, col,
                       std::span<float>(values, valueCount));
    // The layout does not move `column`, so the auxiliary words start from the kind's own column.
    // In free form they simply follow the last package value.
    column = kind.auxColumn;
  }
  for (int a = 0; a < list.auxCount; ++a) {
    values[valueCount + a] = wordReal(sim, line, column, unit);
  }
}

void printHeading(Sim& sim, const PointList& list, const PointListKind& kind) {
  // 18 dashes span one auxiliary heading: two blanks and a 16-character name.
  static const std::string rule(18, '-');
  auto names = blankItems<kMaxAuxiliary>();
  auto rules = blankItems<kMaxAuxiliary>();
  for (int a = 0; a < list.auxCount; ++a) {
    names[a] = OutItem(list.auxNames[a]);
    rules[a] = OutItem(rule);
  }
  UnitFile& out = sim.list();
  std::span<const OutItem> used(names.data(), list.auxCount);
  writeItems(out, compileLayout(kind.heading), used);
  writeItems(out, compileLayout(kind.rule), std::span<const OutItem>(rules.data(), list.auxCount));
}

void printEntry(Sim& sim, const PointList& list, const PointListKind& kind, int entry,
                const float* record) {
  auto items = blankItems<kMaxEntryItems>();
  int n = 0;
  for (int v = 0; v < 3; ++v) items[n++] = OutItem(static_cast<int>(record[v]));
  // The entry number is printed between the package values and the auxiliary values, though it is
  // not stored in the record. With 5 values and 2 auxiliaries the line has 5 + 1 + 2 = 8 items,
  // and the auxiliaries come from record[5] and record[6].
  const int values = std::min(kind.valueCount, kMaxValues);
  const int aux = std::min(list.auxCount, kMaxAuxiliary);
  for (int v = 3; v < values; ++v) items[n++] = OutItem(record[v]);
  items[n++] = OutItem(entry);
  for (int a = 0; a < aux; ++a) items[n++] = OutItem(record[values + a]);
  writeItems(sim.list(), compileLayout(kind.entry), std::span<const OutItem>(items.data(), n));
}

}  // namespace

void pointListAllocate(Sim& sim, PointList& list, const PointListKind& kind, int inputUnit) {
  UnitFile& out = sim.list();
  writeLayout(out, kind.banner, inputUnit);
  UnitFile& file = sim.units.at(inputUnit);
  auto context = [&] { return firstRecordContext(kind); };
  readInContext(context, [&] {
    std::string line =
        nextInputLine(file, [&] { return formatMessage("(A,' FIRST RECORD')", kind.code); });
    fitLine(line);
    // In fixed form the two I10 counts fill columns 1 to 20, so option words begin at 21. In free
    // form `column` is moved along by the words read.
    int column = 21;
    if (sim.freeFormat) {
      column = 1;
      list.maxCount = wordInteger(sim, line, column, inputUnit);
      list.cbcUnitFlag = wordInteger(sim, line, column, inputUnit);
    } else {
      readLayoutFromLine(line, file, "(2I10)", list.maxCount, list.cbcUnitFlag);
    }
    // Leaves before the options are read; the stop itself is thrown below, outside the input
    // context, and before any pool space is reserved.
    if (list.maxCount < 0) return;
    writeLayout(out, kind.maximum, list.maxCount);
    if (list.cbcUnitFlag < 0) {
      writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    } else if (list.cbcUnitFlag > 0) {
      writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", list.cbcUnitFlag);
    }
    list.auxCount = 0;
    list.cbcAllocated = false;
    readOptions(sim, list, kind, line, column, inputUnit);
  });
  if (list.maxCount < 0) {
    throw Stop(formatMessage("(1X/1X,A,' INPUT ON ',A,': THE MAXIMUM NUMBER OF ENTRIES',I10,"
                             "' IS NEGATIVE')",
                             kind.code, file.describe(), list.maxCount),
               kListing);
  }
  // The budget slot, when asked for, is the last float of the row. With 5 values, 2 auxiliaries
  // and the slot the width is 8, so 100 entries take 800 floats. The options must be known by now,
  // because the width also sets where each row begins.
  list.recordWidth = kind.valueCount + list.auxCount + (list.cbcAllocated ? 1 : 0);
  std::int64_t first = sim.pool.next;
  list.records = sim.pool.reserve<float>(static_cast<std::int64_t>(list.recordWidth) *
                                         list.maxCount);
  list.count = 0;
  writePoolUse(sim, first, {.used = kind.poolUse});
}

void pointListReadPeriod(Sim& sim, PointList& list, const PointListKind& kind, int inputUnit) {
  UnitFile& out = sim.list();
  int count = readListCount(sim, kind.code, inputUnit, sim.freeFormat != 0);
  // A negative count keeps both the rows and list.count. Before any list has been read the count
  // is still 0 from allocation, so reuse then means an empty list.
  if (count < 0) {
    writeLayout(out, kind.reuse);
    return;
  }
  // Tested before list.count changes, because the rows reserved at allocation do not grow.
  if (count > list.maxCount) {
    throw Stop(formatMessage(kind.tooMany, count, list.maxCount), kListing);
  }
  list.count = count;
  writeLayout(out, kind.count, count);
  if (count == 0) return;
  printHeading(sim, list, kind);
  std::span<float> records = sim.view(list.records);
  for (int entry = 1; entry <= count; ++entry) {
    float* record = entryRecord(records, list, entry);
    int layer = 0, row = 0, col = 0;
    auto context = [&] { return listEntryContext(sim, kind.code, entry, count); };
    readInContext(context,
                  [&] { readEntry(sim, list, kind, inputUnit, entry, record, layer, row, col); });
    auto name = [&] { return listEntryName(sim, kind.code, entry); };
    // Later steps turn the stored numbers into an array index without testing them again, so the
    // cell has to pass here first.
    checkCellInGrid(sim, name, layer, row, col, sim.units.at(inputUnit));
    // A row holds floats alone, so the cell is stored as reals and cast back on use. Single
    // precision holds whole numbers exactly up to 16,777,216.
    record[0] = static_cast<float>(layer);
    record[1] = static_cast<float>(row);
    record[2] = static_cast<float>(col);
    printEntry(sim, list, kind, entry, record);
  }
}

void pointListBudget(Sim& sim, PointList& list, const PointListKind& kind, EntryFlow flow) {
  ListBudget budget(sim, list.cbcUnitFlag, kind.budgetLabel, list.count);
  std::span<float> records = sim.view(list.records);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  bool headingPrinted = false;
  for (int entry = 1; entry <= list.count; ++entry) {
    float* record = entryRecord(records, list, entry);
    std::size_t cell = listCell(sim, record);
    int layer = static_cast<int>(record[0]), row = static_cast<int>(record[1]),
        col = static_cast<int>(record[2]);
    const bool active = ibound[cell] > 0;
    // Cells with IBOUND zero or negative get a flow of 0 and the flow function is not called for
    // them.
    const float q = active ? flow(record, head[cell]) : 0.0f;
    if (active && budget.mode() == -1) {
      // The heading waits for the first active entry, so a list without one prints no heading.
      if (!headingPrinted) {
        writeLayout(sim.list(), "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", kind.budgetLabel,
                    sim.periodIndex, sim.stepIndex);
        headingPrinted = true;
      }
      writeLayout(sim.list(), kind.budgetEntry, entry, layer, row, col, q);
    }
    budget.add(cell, layer, row, col, q, active, kind.outflowOnly);
    // Written for inactive entries as well, which replaces a flow left from an earlier step with
    // 0.
    if (list.cbcAllocated) record[list.recordWidth - 1] = q;
  }
  budget.finish();
}

}  // namespace aq
