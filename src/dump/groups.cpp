/*
 * Turns the records of a result file into one Group per call, checking sizes and ranges on the
 * way. The kind is settled once from the first record, and then each call expects a group's header
 * to be the current record. The readers take what they need from that record before stepping to
 * the next, because the accessors see only the current one. On return the group's last record is
 * current, so the caller's next step lands on the following header.
 */
#include "dump/groups.h"

#include <cstddef>
#include <string>

#include "io/save.h"

namespace aq::dump {

namespace {

// Header records: a layer save's kSaveHeaderBytes (step, period, period time, total time,
// label, columns, rows, layer); a budget save's 36 (step, period, label, columns, rows,
// layers); the link file's array header of 36 (period, step, columns, rows, layers, label) and
// list header of 40 (the same and an entry count).
constexpr std::size_t kBudgetHeader = 36;
constexpr std::size_t kLinkArrayHeader = 36;
constexpr std::size_t kLinkListHeader = 40;
constexpr std::size_t kTimeRecord = 16;
constexpr std::size_t kBudgetItem = 8;
constexpr std::size_t kLinkEntry = 16;

// Each factor is widened before multiplying, so a grid of 50000 by 50000 does not overflow int
// where size_t is 64 bits. A negative factor would turn into a huge count, so checkGrid has to
// pass first.
std::size_t product(int a, int b, int c = 1) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b) * static_cast<std::size_t>(c);
}

// Rejects zero and negative dimensions before they are used as array sizes or divisors, as in
// budgetItem. Layer saves pass false for layered because their header carries a layer number, not
// a layer count.
void checkGrid(const RecordFile& file, const Group& g, bool layered) {
  if (g.numCols > 0 && g.numRows > 0 && (!layered || g.numLayers > 0)) return;
  file.fail("the header gives a grid of " + std::to_string(g.numCols) + " columns, " +
            std::to_string(g.numRows) + " rows" +
            (layered ? " and " + std::to_string(g.numLayers) + " layers" : ""));
}

void readLayerSave(RecordFile& file, Group& g) {
  file.expectSize(kSaveHeaderBytes, "a layer-save header");
  g.step = file.intAt(0);
  g.period = file.intAt(4);
  g.timed = true;
  g.periodTime = file.realAt(8);
  g.totalTime = file.realAt(12);
  g.label = file.labelAt(16);
  g.numCols = file.intAt(32);
  g.numRows = file.intAt(36);
  g.layer = file.intAt(40);
  g.numLayers = 1;
  g.shape = Shape::Layer;
  checkGrid(file, g, false);
  file.expectNext("the values of the layer");
  file.reals(product(g.numCols, g.numRows), g.values, "the layer of columns x rows values");
}

// A compact item's cell number back to layer, row and column.
ListItem budgetItem(const RecordFile& file, const Group& g, std::size_t n) {
  // The range check runs in 64 bits, so the cell total of a large grid is compared without
  // wrapping.
  const std::int64_t cell = file.intAt(0);
  const std::int64_t perLayer = static_cast<std::int64_t>(product(g.numCols, g.numRows));
  if (cell < 1 || cell > perLayer * g.numLayers) {
    file.fail("list item " + std::to_string(n) + " names cell " + std::to_string(cell) +
              ", outside the grid of " + std::to_string(perLayer * g.numLayers) + " cells");
  }
  // Cells are numbered from 1, with columns running fastest, then rows, then layers. With 10
  // columns, 5 rows and 3 layers, cell 74 gives k = 73 / 50 = 1 and rest = 23, hence layer 2, row
  // 3, column 4.
  const std::int64_t k = (cell - 1) / perLayer;
  const std::int64_t rest = (cell - 1) % perLayer;
  return {static_cast<std::int32_t>(k + 1), static_cast<std::int32_t>(rest / g.numCols + 1),
          static_cast<std::int32_t>(rest % g.numCols + 1), file.realAt(4)};
}

// The count has a record of its own and each item has another. A count of zero leaves an empty
// list, which is valid.
void readBudgetList(RecordFile& file, Group& g) {
  file.expectNext("the item count of the list");
  file.expectSize(4, "the item count of the list");
  const std::int32_t count = file.intAt(0);
  if (count < 0) file.fail("the list claims " + std::to_string(count) + " items");
  g.items.clear();
  // Nothing is reserved from the count, so an overstated one ends at the first missing record
  // instead of claiming memory up front.
  for (std::int32_t n = 1; n <= count; ++n) {
    file.expectNext([n, count] {
      return "list item " + std::to_string(n) + " of " + std::to_string(count);
    });
    file.expectSize(kBudgetItem, "a list item (cell number and value)");
    g.items.push_back(budgetItem(file, g, static_cast<std::size_t>(n)));
  }
}

void readBudgetIndicated(RecordFile& file, Group& g) {
  const std::size_t columns = product(g.numCols, g.numRows);
  file.expectNext("the layer indicators");
  file.ints(columns, g.layers, "the layer indicators of columns x rows cells");
  // The indicators are checked while their record is still current, so a failure is reported
  // against that record and not against the values that follow.
  for (std::int32_t k : g.layers) {
    if (k < 1 || k > g.numLayers) {
      file.fail("layer indicator " + std::to_string(k) + " is not a layer of the grid (1 to " +
                std::to_string(g.numLayers) + ")");
    }
  }
  file.expectNext("the values of the indicated layers");
  file.reals(columns, g.values, "the values of columns x rows cells");
}

void readCompactBudget(RecordFile& file, Group& g) {
  file.expectNext("the time record of the compact save");
  file.expectSize(kTimeRecord, "the time record (form code, DELT, period time, total time)");
  g.formCode = file.intAt(0);
  g.timed = true;
  g.delt = file.realAt(4);
  g.periodTime = file.realAt(8);
  g.totalTime = file.realAt(12);
  // The form code decides which records follow and which shape the group takes: 1 is a full grid,
  // 2 a list, 3 indicators with one value per column and row, 4 values for layer 1 alone.
  switch (g.formCode) {
    case 1:
      g.shape = Shape::Grid;
      file.expectNext("the values of the grid");
      file.reals(product(g.numCols, g.numRows, g.numLayers), g.values,
                 "the values of columns x rows x layers cells");
      return;
    case 2:
      g.shape = Shape::List;
      readBudgetList(file, g);
      return;
    case 3:
      g.shape = Shape::Areal;
      readBudgetIndicated(file, g);
      return;
    case 4:
      g.shape = Shape::Areal;
      // Form 4 stores no indicators, so they are filled in here; the CSV writer looks up a layer
      // for every areal value.
      g.layers.assign(product(g.numCols, g.numRows), 1);
      file.expectNext("the values of layer 1");
      file.reals(product(g.numCols, g.numRows), g.values, "the values of columns x rows cells");
      return;
    default:
      file.fail("unknown form code " + std::to_string(g.formCode) + " (1 to 4 are known)");
  }
}

void readBudgetSave(RecordFile& file, Group& g) {
  file.expectSize(kBudgetHeader, "a budget-save header");
  g.step = file.intAt(0);
  g.period = file.intAt(4);
  g.label = file.labelAt(8);
  g.numCols = file.intAt(24);
  g.numRows = file.intAt(28);
  const std::int32_t layerCount = file.intAt(32);
  // A negative layer count marks a compact save and its magnitude is the real count: -3 means
  // three layers in compact form. The raw sign is kept in layerCount for the branch below.
  g.numLayers = layerCount < 0 ? -layerCount : layerCount;
  // The caller reuses one Group, so these are reset in case the previous save was compact. The
  // time fields keep their old values and mean something only while timed is true.
  g.timed = false;
  g.formCode = 0;
  checkGrid(file, g, true);
  if (layerCount < 0) {
    readCompactBudget(file, g);
    return;
  }
  g.shape = Shape::Grid;
  file.expectNext("the values of the grid");
  file.reals(product(g.numCols, g.numRows, g.numLayers), g.values,
             "the values of columns x rows x layers cells");
}

void readLinkList(RecordFile& file, Group& g) {
  // The count sits in the header itself, so it must be read before the first entry replaces that
  // record.
  const std::int32_t count = file.intAt(36);
  if (count < 0) file.fail("the list claims " + std::to_string(count) + " entries");
  g.shape = Shape::List;
  g.items.clear();
  for (std::int32_t n = 1; n <= count; ++n) {
    file.expectNext([n, count] {
      return "cell entry " + std::to_string(n) + " of " + std::to_string(count);
    });
    file.expectSize(kLinkEntry, "a cell entry (layer, row, column, rate)");
    g.items.push_back({file.intAt(0), file.intAt(4), file.intAt(8), file.realAt(12)});
  }
}

// After an array header comes either a whole-grid array or, for the areal groups of a
// layered model, a layer-indicator array and an areal array; their lengths tell which.
void readLinkArray(RecordFile& file, Group& g) {
  const std::size_t columns = product(g.numCols, g.numRows);
  const std::size_t cells = product(g.numCols, g.numRows, g.numLayers);
  file.expectNext("the array of the group");
  // Values take four bytes each. For 10 columns, 5 rows and 3 layers, 600 bytes is a full grid and
  // 200 bytes is a set of indicators. With a single layer both sizes are equal, and testing the
  // grid first settles it as a grid.
  if (file.size() == 4 * cells) {
    g.shape = Shape::Grid;
    file.reals(cells, g.values, "the array");
    return;
  }
  if (file.size() != 4 * columns) {
    file.fail("the array should hold " + std::to_string(4 * cells) + " bytes (every cell) or " +
              std::to_string(4 * columns) + " (a layer indicator per column), but holds " +
              std::to_string(file.size()));
  }
  g.shape = Shape::Areal;
  file.ints(columns, g.layers, "the layer indicators");
  file.expectNext("the areal array that follows the layer indicators");
  file.reals(columns, g.values, "the areal array of columns x rows values");
}

void readLinkGroup(RecordFile& file, Group& g) {
  if (file.size() != kLinkArrayHeader && file.size() != kLinkListHeader) {
    file.fail("a link-file header should hold 36 bytes (array) or 40 (list), but the record " +
              std::string("holds ") + std::to_string(file.size()));
  }
  g.period = file.intAt(0);
  g.step = file.intAt(4);
  g.numCols = file.intAt(8);
  g.numRows = file.intAt(12);
  g.numLayers = file.intAt(16);
  g.label = file.labelAt(20);
  g.timed = false;
  checkGrid(file, g, true);
  // The header is still the current record here, so its size can be asked again to tell list from
  // array.
  if (file.size() == kLinkListHeader) {
    readLinkList(file, g);
  } else {
    readLinkArray(file, g);
  }
}

}  // namespace

// Budget and link array headers are both 36 bytes long, so the place where a text label is found
// separates them: byte 8 for budgets, byte 20 for links. A link file has to open with an array
// header, since a 40-byte list header is not accepted as the first record.
FileKind detectKind(const RecordFile& file) {
  if (file.size() == kSaveHeaderBytes && file.textAt(16)) return FileKind::LayerSave;
  if (file.size() == kBudgetHeader && file.textAt(8)) return FileKind::Budget;
  if (file.size() == kLinkArrayHeader && file.textAt(20)) return FileKind::Link;
  file.fail("not a file of layer saves, cell-by-cell budgets or link records: its first " +
            std::string("record holds ") + std::to_string(file.size()) +
            " bytes, which is no header of theirs");
}

// Values are not cleared, so after a list they may still be those of an earlier group; shape tells
// which members belong to this one.
void readGroup(RecordFile& file, FileKind kind, Group& group) {
  group.items.clear();
  group.layers.clear();
  switch (kind) {
    case FileKind::LayerSave:
      readLayerSave(file, group);
      return;
    case FileKind::Budget:
      readBudgetSave(file, group);
      return;
    case FileKind::Link:
      readLinkGroup(file, group);
      return;
  }
}

}  // namespace aq::dump
