/*
 * Checks the bytes that the cell-by-cell budget writers put on an unformatted unit, the line they
 * add to a listing, and the saves they refuse with a Stop. Small saves are compared with records
 * framed by hand from integers, reals and a label, so the expected bytes do not depend on the
 * writer being tested. Larger or mixed saves are rewound and read back record by record with
 * readRecord. A Files object gives a run its own budget unit 7 and listing unit 6 on fresh scratch
 * files, and flushes them before their contents are compared.
 */
#include "io/budget_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/binary_file.h"
#include "io/framing.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

using testing::append;
using testing::Bytes;
using testing::bytesOf;
using testing::fileBytes;
using testing::scratchPath;
using testing::fileText;
using testing::textBytes;
using testing::writeFile;

// Exactly 16 characters, blanks included: the header record holds the label at a fixed width with
// no length or terminator, so a shorter text would shift the dimensions after it.
const std::string kLabel = "   CONSTANT HEAD";

// Concatenates in argument order, so a call reads like the file from front to back; a lone {0xFD}
// serves as a one-byte piece.
Bytes join(std::initializer_list<Bytes> items) {
  Bytes out;
  for (const Bytes& b : items) append(out, b);
  return out;
}

// A record of fewer than 63 bytes framed by hand: one-byte header and trailer, or the 4-byte
// header of a record that holds an array.
Bytes smallRecord(const Bytes& data, bool holdsArray = false) {
  // k is the header's length. The header byte holds the data length times 4 plus k - 1, and the
  // trailer holds data plus header times 4. Eight array bytes give 8 * 4 + 3 = 35 (0x23) and (8 +
  // 4) * 4 = 48 (0x30). With the 4-byte header the trailer fits its byte only up to 59 data bytes.
  const std::size_t k = holdsArray ? 4 : 1;
  Bytes out{static_cast<std::uint8_t>(data.size() * 4 + (k - 1))};
  if (holdsArray) append(out, {0, 0, 0});
  append(out, data);
  out.push_back(static_cast<std::uint8_t>((data.size() + k) * 4));
  return out;
}

// Data of 36 bytes: two integers, the 16-byte label and three integers. The sign of layerCount
// matters: a positive count is followed directly by the grid's array, a negative one by a time
// record.
Bytes headerRecord(int step, int period, int numCols, int numRows, int layerCount) {
  return smallRecord(join({bytesOf(step), bytesOf(period), textBytes(kLabel), bytesOf(numCols),
                           bytesOf(numRows), bytesOf(layerCount)}));
}

// Follows a header with a negative layer count. The code tells which form comes next: 1 a whole
// grid, 2 a list, 3 layer indicators with their values, 4 layer 1 alone. The three reals differ,
// so swapped times would show up; callers must save with the same 0.5, 2.5 and 7.5.
Bytes timeRecord(int code) {
  return smallRecord(join({bytesOf(code), bytesOf(0.5f), bytesOf(2.5f), bytesOf(7.5f)}));
}

// Uses the 4-byte header even when the array is short, because a record that holds an array is
// framed that way whatever its length.
template <class T>
Bytes arrayRecord(const std::vector<T>& values) {
  Bytes data;
  for (T v : values) append(data, bytesOf(v));
  return smallRecord(data, true);
}

Bytes itemRecord(int cell, float value) { return smallRecord(join({bytesOf(cell), bytesOf(value)})); }

// Members are initialized in declaration order, so the names must stay above units, and units
// above the two references bound to what it opens. Building a new object removes the files of the
// previous case, which lets a loop reuse the same two paths.
struct Files {
  std::string budgetName = scratchPath("budget.cbc");
  std::string listingName = scratchPath("budget.lst");
  UnitTable units;
  UnitFile& budget = units.open(7, budgetName, FileForm::Unformatted);
  UnitFile& listing = units.open(6, listingName);

  // The flush comes first because the bytes are read through the file's name, not through the
  // unit, and would miss records still buffered there.
  Bytes budgetBytes() {
    budget.flush();
    return fileBytes(budgetName);
  }
  std::string listingText() {
    listing.flush();
    Bytes b = fileBytes(listingName);
    return std::string(b.begin(), b.end());
  }
};

// The framing bytes are written out here rather than computed, which also pins smallRecord's
// arithmetic: 36 header bytes give 0x90 (36 * 4) and 0x94 (37 * 4). The list item in front shows
// that 0xFD opens the file once and is not repeated by a later save.
TEST(BudgetFile, WholeGridSaveAfterEarlierRecords) {
  Files f;
  writeBudgetListItem(f.budget, 2, 1, 1, 1, 1, 9.0f);
  const std::vector<float> flows = {1.5f, -2.0f};
  writeBudgetGrid(1, 2, kLabel, f.budget, flows, 2, 1, 1, &f.listing);
  Bytes expected = join({{0xFD}, itemRecord(1, 9.0f), {0x90}, bytesOf(1), bytesOf(2),
                         textBytes(kLabel), bytesOf(2), bytesOf(1), bytesOf(1), {0x94},
                         {0x23, 0x00, 0x00, 0x00}, bytesOf(1.5f), bytesOf(-2.0f), {0x30}});
  EXPECT_EQ(f.budgetBytes(), expected);
}

// Each case saves on a fresh file and lists the complete records expected after the leading 0xFD,
// so an extra or missing record fails as well as a wrong value.
TEST(BudgetFile, RecordsOfEveryForm) {
  const std::vector<float> oneLayer = {1.5f, -2.0f};
  const std::vector<float> twoLayers = {1.0f, 2.0f, 3.0f, 4.0f};
  const std::vector<std::int32_t> indicators = {2, 1};
  struct Case {
    const char* what;
    std::function<void(UnitFile&)> save;
    Bytes records;
  };
  const Case cases[] = {
      {"whole grid, one layer counts +1",
       [&](UnitFile& u) { writeBudgetGrid(3, 4, kLabel, u, oneLayer, 2, 1, 1, nullptr); },
       join({headerRecord(3, 4, 2, 1, 1), arrayRecord(oneLayer)})},
      {"whole grid with times, one layer counts -1",
       [&](UnitFile& u) {
         writeBudgetGridTimed(3, 4, kLabel, u, oneLayer, 2, 1, 1, nullptr, 0.5f, 2.5f, 7.5f);
       },
       join({headerRecord(3, 4, 2, 1, -1), timeRecord(1), arrayRecord(oneLayer)})},
      {"empty list",
       [&](UnitFile& u) {
         writeBudgetListHeader(3, 4, kLabel, u, 2, 1, 1, 0, nullptr, 0.5f, 2.5f, 7.5f);
       },
       join({headerRecord(3, 4, 2, 1, -1), timeRecord(2), smallRecord(bytesOf(0))})},
      {"list of two items",
       [&](UnitFile& u) {
         writeBudgetListHeader(3, 4, kLabel, u, 2, 1, 2, 2, nullptr, 0.5f, 2.5f, 7.5f);
         // Column 2, row 1, layer 1 is cell 2. The next item, column 1 of layer 2, is cell 3,
         // since a layer of this grid has two cells.
         writeBudgetListItem(u, 2, 1, 2, 1, 1, -4.0f);
         writeBudgetListItem(u, 2, 1, 1, 1, 2, 8.0f);
       },
       join({headerRecord(3, 4, 2, 1, -2), timeRecord(2), smallRecord(bytesOf(2)),
             itemRecord(2, -4.0f), itemRecord(3, 8.0f)})},
      {"layer 1 only",
       [&](UnitFile& u) {
         // The 1 after the indicators selects layer 1 for all columns: the indicator array is then
         // left out of the file, the code is 4 and only the first two values are saved.
         writeBudgetLayerIndicator(3, 4, kLabel, u, twoLayers, indicators, 1, 2, 1, 2, nullptr,
                                   0.5f, 2.5f, 7.5f);
       },
       join({headerRecord(3, 4, 2, 1, -2), timeRecord(4), arrayRecord(std::vector<float>{1.0f, 2.0f})})},
      {"values from the indicated layers",
       [&](UnitFile& u) {
         // With 0 the indicators are saved ahead of the values. Indicators {2, 1} take column 1
         // from layer 2 (3.0) and column 2 from layer 1 (2.0).
         writeBudgetLayerIndicator(3, 4, kLabel, u, twoLayers, indicators, 0, 2, 1, 2, nullptr,
                                   0.5f, 2.5f, 7.5f);
       },
       join({headerRecord(3, 4, 2, 1, -2), timeRecord(3), arrayRecord(indicators),
             arrayRecord(std::vector<float>{3.0f, 2.0f})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files f;
    c.save(f.budget);
    EXPECT_EQ(f.budgetBytes(), join({{0xFD}, c.records}));
  }
}

// The whole listing must equal one line, so a second line would fail too. The plain grid form pads
// the unit number one column less than the other three, and a list item writes no line at all.
TEST(BudgetFile, ListingLines) {
  const std::vector<float> values = {1.0f, 2.0f};
  const std::vector<std::int32_t> indicators = {1, 1};
  struct Case {
    std::function<void(UnitFile&, UnitFile*)> save;
    std::string line;
  };
  const Case cases[] = {
      {[&](UnitFile& u, UnitFile* l) { writeBudgetGrid(3, 12, kLabel, u, values, 2, 1, 1, l); },
       " UBUDSV SAVING \"   CONSTANT HEAD\" ON UNIT  7 AT TIME STEP  3, STRESS PERIOD 12\n"},
      {[&](UnitFile& u, UnitFile* l) {
         writeBudgetGridTimed(3, 12, kLabel, u, values, 2, 1, 1, l, 1, 1, 1);
       },
       " UBDSV1 SAVING \"   CONSTANT HEAD\" ON UNIT   7 AT TIME STEP  3, STRESS PERIOD 12\n"},
      {[&](UnitFile& u, UnitFile* l) {
         writeBudgetListHeader(3, 12, kLabel, u, 2, 1, 1, 0, l, 1, 1, 1);
       },
       " UBDSV2 SAVING \"   CONSTANT HEAD\" ON UNIT   7 AT TIME STEP  3, STRESS PERIOD 12\n"},
      {[&](UnitFile& u, UnitFile* l) {
         writeBudgetLayerIndicator(3, 12, kLabel, u, values, indicators, 0, 2, 1, 1, l, 1, 1, 1);
       },
       " UBDSV3 SAVING \"   CONSTANT HEAD\" ON UNIT   7 AT TIME STEP  3, STRESS PERIOD 12\n"},
      {[&](UnitFile& u, UnitFile*) { writeBudgetListItem(u, 2, 1, 1, 1, 1, 1.0f); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Files f;
    c.save(f.budget, &f.listing);
    EXPECT_EQ(f.listingText(), c.line);
  }
}

// Cells are numbered from 1 by column, then row, then layer: (layer - 1) * rows * columns + (row -
// 1) * columns + column. Column 2, row 2, layer 3 of a 3 by 2 grid is 12 + 3 + 2 = 17.
TEST(BudgetFile, ListItemCellNumbers) {
  struct Case {
    int numCols, numRows, column, row, layer, cell;
  };
  const Case cases[] = {
      {3, 2, 1, 1, 1, 1}, {3, 2, 3, 1, 1, 3}, {3, 2, 1, 2, 1, 4},
      {3, 2, 2, 2, 3, 17}, {1000, 1000, 1000, 1000, 5, 5000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Files f;
    writeBudgetListItem(f.budget, c.numCols, c.numRows, c.column, c.row, c.layer, -0.25f);
    EXPECT_EQ(f.budgetBytes(), join({{0xFD}, itemRecord(c.cell, -0.25f)}));
  }
}

// The arrays take 6000 bytes each, too long for smallRecord, so this save is checked by reading it
// back.
TEST(BudgetFile, LayerIndicatorFormOnALargerGrid) {
  constexpr int kCols = 50, kRows = 30, kLayers = 3;
  constexpr std::size_t kCells = kCols * kRows;
  std::vector<float> values(kCells * kLayers);
  // A value is its own index in the grid, at most 4499 and so exact in a float; a value taken from
  // the wrong cell or layer is therefore recognizable.
  for (std::size_t n = 0; n < values.size(); ++n) values[n] = static_cast<float>(n);
  std::vector<std::int32_t> indicators(kCells);
  // Gives 1, 2, 3, 1, ... so neighbouring cells come from different layers and all three layers
  // are used.
  for (std::size_t n = 0; n < kCells; ++n) indicators[n] = static_cast<std::int32_t>(n * 7 % 3) + 1;

  Files f;
  writeBudgetLayerIndicator(2, 5, kLabel, f.budget, values, indicators, 0, kCols, kRows,
                            kLayers, nullptr, 0.5f, 2.5f, 7.5f);
  f.budget.rewind();
  std::int32_t header[2], dims[3];
  char label[16];
  const BinaryTarget headerTargets[] = {{header, 8}, {label, 16}, {dims, 12}};
  readRecord(f.budget, headerTargets);
  EXPECT_EQ(dims[2], -kLayers);
  std::int32_t code = 0;
  const BinaryTarget codeTarget{&code, 4};
  // Takes only the first 4 of the time record's 16 bytes; the next read must still start at the
  // indicator record.
  readRecord(f.budget, std::span<const BinaryTarget>(&codeTarget, 1));
  EXPECT_EQ(code, 3);
  std::vector<std::int32_t> gotIndicators(kCells);
  const BinaryTarget indicatorTarget{gotIndicators.data(), kCells * 4};
  readRecord(f.budget, std::span<const BinaryTarget>(&indicatorTarget, 1));
  EXPECT_EQ(gotIndicators, indicators);
  std::vector<float> got(kCells);
  const BinaryTarget valueTarget{got.data(), kCells * 4};
  readRecord(f.budget, std::span<const BinaryTarget>(&valueTarget, 1));
  for (std::size_t n = 0; n < kCells; ++n) {
    // Cell 4 has indicator 2, so its value is 1 * 1500 + 4 = 1504. ASSERT ends the test at the
    // first wrong cell instead of reporting up to 1500.
    ASSERT_EQ(got[n], static_cast<float>((indicators[n] - 1) * kCells + n)) << "cell " << n;
  }
  // No record may follow the values.
  EXPECT_FALSE(readRecordIfAny(f.budget, std::span<const BinaryTarget>(&codeTarget, 1)));
}

// Indicators just below, just above and further below the range 1 to 3 are tried. The position in
// the message counts from 1 along the rows: index 2 of a 2 by 2 grid is column 1, row 2.
TEST(BudgetFile, LayerIndicatorOutsideTheGridStopsBeforeWriting) {
  const std::vector<float> values(12, 1.0f);
  struct Case {
    std::vector<std::int32_t> indicators;
    const char* message;
  };
  const Case cases[] = {
      {{1, 2, 0, 1}, " LAYER INDICATOR     0 OF COLUMN    1, ROW    2 IS NOT A LAYER OF THE GRID (1 TO   3)"},
      {{4, 1, 1, 1}, " LAYER INDICATOR     4 OF COLUMN    1, ROW    1 IS NOT A LAYER OF THE GRID (1 TO   3)"},
      {{1, 1, 1, -2}, " LAYER INDICATOR    -2 OF COLUMN    2, ROW    2 IS NOT A LAYER OF THE GRID (1 TO   3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Files f;
    try {
      writeBudgetLayerIndicator(1, 1, kLabel, f.budget, values, c.indicators, 0, 2, 2, 3,
                                &f.listing, 1, 1, 1);
      ADD_FAILURE() << "no Stop";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.message, std::string(c.message) + "\n SAVING \"" + kLabel + "\" ON " +
                                  f.budget.describe());
    }
    // Not even the leading 0xFD may be there, so the indicators have to be checked before the
    // first record is begun.
    EXPECT_EQ(f.budgetBytes(), Bytes{});
    EXPECT_EQ(f.listingText(), "");
  }
}

// A budget unit that the name file opens for text (the listing, a package's input, a text data
// file) is refused by every form before anything, listing line or record, is written.
TEST(BudgetFile, EveryFormRefusesAFileOpenedForText) {
  const std::vector<float> values(4, 1.0f);
  const std::vector<std::int32_t> indicators(4, 1);
  const std::string textName = scratchPath("budget_text.dat");
  struct Case {
    const char* form;
    std::function<void(UnitFile&, UnitFile&)> save;
  } cases[] = {
      {"whole grid", [&](UnitFile& f, UnitFile& l) { writeBudgetGrid(1, 1, kLabel, f, values, 2, 2, 1, &l); }},
      {"timed grid", [&](UnitFile& f, UnitFile& l) { writeBudgetGridTimed(1, 1, kLabel, f, values, 2, 2, 1, &l, 1, 1, 1); }},
      {"list", [&](UnitFile& f, UnitFile& l) { writeBudgetListHeader(1, 1, kLabel, f, 2, 2, 1, 3, &l, 1, 1, 1); }},
      {"layer indicator", [&](UnitFile& f, UnitFile& l) {
         writeBudgetLayerIndicator(1, 1, kLabel, f, values, indicators, 0, 2, 2, 1, &l, 1, 1, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    Files f;
    // Rewritten for each form, since the check below needs known contents and Files does not reset
    // this path.
    writeFile(textName, "1 2 3\n");
    UnitFile& text = f.units.open(33, textName);
    try {
      c.save(text, f.listing);
      ADD_FAILURE() << "no Stop";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.message, " CANNOT SAVE \"" + std::string(kLabel) + "\" ON " + text.describe() +
                                  ": THE NAME FILE OPENS IT FOR FORMATTED RECORDS, BUT CELL-BY-CELL"
                                  " BUDGETS NEED A DATA(BINARY) FILE");
    }
    // Pushes out anything the refused save might have left in the unit's buffer, so that it would
    // show in the comparison.
    text.flush();
    EXPECT_EQ(fileText(textName), "1 2 3\n");
    EXPECT_EQ(f.listingText(), "");
    f.units.close(33);
  }
}

// Mixes forms with and without a time record on one unit. Reading back by the expected record
// lengths shows that each save starts where the previous one ended; one record too many or too few
// would put the next label out of place.
TEST(BudgetFile, SavesOfSeveralPackagesFollowEachOtherOnOneUnit) {
  Files f;
  const std::vector<float> storage = {1.0f, 2.0f, 3.0f};
  writeBudgetGridTimed(1, 1, "         STORAGE", f.budget, storage, 3, 1, 1, nullptr, 1, 1, 1);
  writeBudgetListHeader(1, 1, "           WELLS", f.budget, 3, 1, 1, 1, nullptr, 1, 1, 1);
  writeBudgetListItem(f.budget, 3, 1, 2, 1, 1, -5.0f);
  writeBudgetGrid(1, 1, "    RIVERS      ", f.budget, storage, 3, 1, 1, nullptr);
  f.budget.rewind();

  struct Expected {
    const char* label;
    int layerCount;
    std::vector<std::size_t> recordBytes;  // the records that follow the header
  };
  // After the header come 16 bytes of times, then 12 for three reals, or 4 for the item count and
  // 8 for one item. The plain grid has no time record. The blanks after RIVERS must come back
  // unchanged.
  const Expected saves[] = {
      {"         STORAGE", -1, {16, 12}},
      {"           WELLS", -1, {16, 4, 8}},
      {"    RIVERS      ", 1, {12}},
  };
  for (const Expected& save : saves) {
    SCOPED_TRACE(save.label);
    std::int32_t ints[2], dims[3];
    char label[16];
    const BinaryTarget header[] = {{ints, 8}, {label, 16}, {dims, 12}};
    readRecord(f.budget, header);
    EXPECT_EQ(std::string(label, 16), save.label);
    EXPECT_EQ(dims[2], save.layerCount);
    for (std::size_t bytes : save.recordBytes) {
      std::vector<std::uint8_t> data(bytes);
      const BinaryTarget all{data.data(), bytes};
      readRecord(f.budget, std::span<const BinaryTarget>(&all, 1));
    }
  }
  std::int32_t none;
  const BinaryTarget target{&none, 4};
  EXPECT_FALSE(readRecordIfAny(f.budget, std::span<const BinaryTarget>(&target, 1)));
}

}  // namespace
}  // namespace aq
