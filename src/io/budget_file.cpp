/*
 * Writes budget saves as runs of binary records. A save checks its target, writes its listing line
 * if there is a listing, then writes the header record; the compact forms add a time record before
 * their own data. The sign of the layer count in the header and the form code in the time record
 * tell a reader which records follow. Nothing is remembered between calls, so the list form relies
 * on its caller to follow the header with the items before another save goes to the same file.
 */
#include "io/budget_file.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "io/framing.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

std::size_t cellCount(int numCols, int numRows, int numLayers) {
  // A non-positive dimension gives no cells; converted to size_t, a negative one would become a
  // huge count.
  if (numCols <= 0 || numRows <= 0 || numLayers <= 0) return 0;
  // Widening the first factor carries the whole product in size_t, so 1000 x 1000 x 3000 cells do
  // not overflow an int.
  return static_cast<std::size_t>(numCols) * numRows * numLayers;
}

void writeHeaderRecord(UnitFile& file, int stepIndex, int periodIndex, const Label16& label,
                       int numCols, int numRows, int layerCount) {
  const std::int32_t ints[] = {stepIndex, periodIndex, numCols, numRows, layerCount};
  // The five integers are split around the label: 8 bytes of step and period, the label, then 12
  // bytes of grid size. This order is the layout on file, so the array above must keep its
  // sequence.
  const BinaryPart parts[] = {{&ints[0], 8}, {label.text, sizeof label.text}, {&ints[2], 12}};
  writeRecord(file, parts, true);
}

void writeTimeRecord(UnitFile& file, std::int32_t formCode, float delt, float periodTime,
                     float totalTime) {
  const BinaryPart parts[] = {{&formCode, 4}, {&delt, 4}, {&periodTime, 4}, {&totalTime, 4}};
  // Passing true asks for the shortest length header that fits, one byte for these 16 bytes of
  // data.
  writeRecord(file, parts, true);
}

// The four layouts take label, unit, step and period in the same order, so writeSavingLine can use
// whichever it is given. This one allows the unit three digits, the others four.
constexpr std::string_view kGridLine =
    "(1X,'UBUDSV SAVING \"',A16,'\" ON UNIT',I3,' AT TIME STEP',I3,', STRESS PERIOD',I3)";
constexpr std::string_view kGridTimedLine =
    "(1X,'UBDSV1 SAVING \"',A16,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I3)";
constexpr std::string_view kListLine =
    "(1X,'UBDSV2 SAVING \"',A16,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I3)";
constexpr std::string_view kIndicatorLine =
    "(1X,'UBDSV3 SAVING \"',A16,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I3)";

// Budget records go only to a file the name file opens for binary records: a unit that
// names the listing, a package's input or a text data file would have binary records
// written into it, and an input file so damaged is lost to the next run.
void requireBinaryFile(const UnitFile& file, const Label16& label) {
  if (file.form == FileForm::Unformatted && !file.isConsole) return;
  throw Stop(" CANNOT SAVE \"" + std::string(label.view()) + "\" ON " + file.describe() +
                 ": THE NAME FILE OPENS IT FOR FORMATTED RECORDS, BUT CELL-BY-CELL BUDGETS"
                 " NEED A DATA(BINARY) FILE",
             kListing);
}

// Every save starts here: the file is checked before anything is written.
void writeSavingLine(UnitFile* listing, std::string_view layout, const Label16& label,
                     const UnitFile& file, int stepIndex, int periodIndex) {
  requireBinaryFile(file, label);
  // A null listing drops only this line; the records are still written.
  if (listing) writeLayout(*listing, layout, label.view(), file.unit, stepIndex, periodIndex);
}

// The listing line and the opening records of every compact save: the header with
// -numLayers, then the time record.
void beginCompactSave(std::string_view savingLine, UnitFile* listing, UnitFile& file,
                      int stepIndex, int periodIndex, const Label16& label, int numCols,
                      int numRows, int numLayers, std::int32_t formCode, float delt,
                      float periodTime, float totalTime) {
  writeSavingLine(listing, savingLine, label, file, stepIndex, periodIndex);
  // The negated layer count is what tells a reader that a time record comes next, so the two
  // records must stay together and in this order.
  writeHeaderRecord(file, stepIndex, periodIndex, label, numCols, numRows, -numLayers);
  writeTimeRecord(file, formCode, delt, periodTime, totalTime);
}

void checkLayerIndicators(std::span<const std::int32_t> layerIndicator, std::size_t cells,
                          int numCols, int numLayers, const Label16& label,
                          const UnitFile& file) {
  // The size is tested first because the loop reads one indicator for each cell of a layer.
  if (layerIndicator.size() < cells) arrayTooShort(file, layerIndicator.size(), cells);
  for (std::size_t n = 0; n < cells; ++n) {
    const std::int32_t layer = layerIndicator[n];
    if (layer >= 1 && layer <= numLayers) continue;
    // Turns the index back into one-based grid positions: with 10 columns, n = 23 is column 4 of
    // row 3.
    const int column = static_cast<int>(n % numCols) + 1;
    const int row = static_cast<int>(n / numCols) + 1;
    throw Stop(formatMessage("(1X,'LAYER INDICATOR',I6,' OF COLUMN',I5,', ROW',I5,"
                             "' IS NOT A LAYER OF THE GRID (1 TO',I4,')')",
                             layer, column, row, numLayers) +
                   "\n SAVING \"" + std::string(label.view()) + "\" ON " + file.describe(),
               kListing);
  }
}

// Each cell's value from the layer its indicator names, gathered in blocks so that the
// record is written without a buffer the size of the grid.
void writeIndicatedValues(UnitFile& file, std::span<const float> values,
                          std::span<const std::int32_t> layerIndicator, std::size_t cells) {
  const std::size_t dataBytes = cells * sizeof(float);
  // The record is written in pieces, so its full length has to be declared here. The header size
  // is kept because the trailer stores the distance back over both data and header.
  const std::size_t headerBytes = writeRecordHeader(file, dataBytes, false);
  constexpr std::size_t kBlock = 1024;
  float block[kBlock];
  for (std::size_t first = 0; first < cells; first += kBlock) {
    // The last block may be partial: 2500 cells go out as 1024, 1024 and 452.
    const std::size_t n = std::min(kBlock, cells - first);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t cell = first + i;
      // Layers lie one after another in `values`. With 100 cells in a layer, indicator 3 at cell 7
      // picks element 2 * 100 + 7 = 207. The indicators must already have passed
      // checkLayerIndicators, since nothing here guards the index.
      block[i] = values[static_cast<std::size_t>(layerIndicator[cell] - 1) * cells + cell];
    }
    file.writeBytes(block, n * sizeof(float));
  }
  writeRecordTrailer(file, dataBytes, headerBytes);
}

}  // namespace

// Finds the unit only; whether the file takes binary records is checked when a save starts. The
// label goes through toLabel16 so that the message shows it padded or cut as it would be in the
// record.
UnitFile& budgetFile(UnitTable& units, int unit, std::string_view label) {
  if (UnitFile* file = units.find(unit)) return *file;
  throw Stop(" CANNOT SAVE \"" + std::string(toLabel16(label).view()) + "\" ON UNIT " +
                 std::to_string(unit) +
                 ": NO FILE IS OPEN ON THAT UNIT; NAME A DATA(BINARY) FILE FOR IT IN THE NAME FILE",
             kListing);
}

void writeBudgetGrid(int stepIndex, int periodIndex, std::string_view label, UnitFile& file,
                     std::span<const float> values, int numCols, int numRows, int numLayers,
                     UnitFile* listing) {
  const Label16 text = toLabel16(label);
  writeSavingLine(listing, kGridLine, text, file, stepIndex, periodIndex);
  // The positive layer count marks the form without a time record, so the values follow directly.
  writeHeaderRecord(file, stepIndex, periodIndex, text, numCols, numRows, numLayers);
  writeArrayRecord(file, values, cellCount(numCols, numRows, numLayers));
}

void writeBudgetGridTimed(int stepIndex, int periodIndex, std::string_view label,
                          UnitFile& file, std::span<const float> values, int numCols,
                          int numRows, int numLayers, UnitFile* listing, float delt,
                          float periodTime, float totalTime) {
  beginCompactSave(kGridTimedLine, listing, file, stepIndex, periodIndex, toLabel16(label),
                   numCols, numRows, numLayers, 1, delt, periodTime, totalTime);
  writeArrayRecord(file, values, cellCount(numCols, numRows, numLayers));
}

void writeBudgetListHeader(int stepIndex, int periodIndex, std::string_view label,
                           UnitFile& file, int numCols, int numRows, int numLayers,
                           int itemCount, UnitFile* listing, float delt, float periodTime,
                           float totalTime) {
  beginCompactSave(kListLine, listing, file, stepIndex, periodIndex, toLabel16(label), numCols,
                   numRows, numLayers, 2, delt, periodTime, totalTime);
  // Copied into a 32-bit integer so that the record holds exactly 4 bytes.
  const std::int32_t count = itemCount;
  const BinaryPart part{&count, 4};
  writeRecord(file, std::span<const BinaryPart>(&part, 1), true);
}

void writeBudgetListItem(UnitFile& file, int numCols, int numRows, int column, int row,
                         int layer, float value) {
  // Numbers cells from 1, by column, then row, then layer. In a grid of 10 columns and 5 rows,
  // column 4, row 3, layer 2 is 50 + 20 + 4 = 74.
  const std::int32_t cell = (layer - 1) * numCols * numRows + (row - 1) * numCols + column;
  const BinaryPart parts[] = {{&cell, 4}, {&value, 4}};
  writeRecord(file, parts, true);
}

void writeBudgetLayerIndicator(int stepIndex, int periodIndex, std::string_view label,
                               UnitFile& file, std::span<const float> values,
                               std::span<const std::int32_t> layerIndicator, int oneLayerOption,
                               int numCols, int numRows, int numLayers, UnitFile* listing,
                               float delt, float periodTime, float totalTime) {
  const Label16 text = toLabel16(label);
  const std::size_t cells = cellCount(numCols, numRows, 1);
  const bool oneLayer = oneLayerOption == 1;
  // Both arrays are checked before the save begins, so a bad indicator or a short array leaves no
  // half-written save on the file. The one-layer form skips this because it never looks at the
  // indicators.
  if (!oneLayer) {
    checkLayerIndicators(layerIndicator, cells, numCols, numLayers, text, file);
    const std::size_t all = cellCount(numCols, numRows, numLayers);
    // An indicator may name the last layer, so the values have to cover the full grid and not just
    // one layer.
    if (values.size() < all) arrayTooShort(file, values.size(), all);
  }
  beginCompactSave(kIndicatorLine, listing, file, stepIndex, periodIndex, text, numCols, numRows,
                   numLayers, oneLayer ? 4 : 3, delt, periodTime, totalTime);
  if (oneLayer) {
    // Layer 1 comes first in `values`, so its cells are simply the first ones of the array.
    writeArrayRecord(file, values, cells);
    return;
  }
  // The indicators go out ahead of the values, so a reader knows the layer of each value when it
  // arrives.
  writeArrayRecord(file, layerIndicator, cells);
  writeIndicatedValues(file, values, layerIndicator, cells);
}

}  // namespace aq
