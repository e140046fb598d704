/*
 * Writes small result files, dumps them through dumpOf and compares the text with expected CSV and
 * summary lines. Sound files are made with the program's own save routines and read twice, once as
 * written and once converted by inForm to the escaped form, so both framings must give the same
 * output. Damaged files are built byte by byte from a tiny budget file instead, which makes the
 * record numbers and byte offsets in the expected messages computable by hand. The expected
 * strings lean on the order of the saves and on the exact size of each hand-built record, so
 * changing a builder shifts the offsets of the cases that use it.
 */
#include "dump/dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dump/dump_files.h"
#include "io/binary_file.h"
#include "io/budget_file.h"
#include "io/save.h"
#include "io/units.h"

namespace aq {
namespace {

using testing::append;
using testing::Bytes;
using testing::bytesOf;
using testing::dumpOf;
using testing::escapedCopy;
using testing::fileBytes;
using testing::scratchPath;
using testing::textBytes;
using testing::writeFileBytes;

// The product must stay 8, the number of entries in kValues.
constexpr int kNumCols = 2, kNumRows = 2, kNumLayers = 2;
// Cell values in file order (column fastest, then row, then layer); each prints in the
// shortest text that reads back to the same single-precision value.
const std::vector<float> kValues = {0.5f, -1.25f, 2.0f, 0.1f, 1.0e-7f, 1.0e30f, 250000.0f, 7.0f};

using Writer = std::function<void(UnitFile&)>;

// A save is paired with the text it must produce, so a new record form needs just one more entry
// in everyForm.
struct Save {
  const char* form;
  Writer write;
  std::string csv;      // the lines it dumps to
  // Present even for a save that dumps no CSV lines, as the empty list shows.
  std::string summary;  // its summary line
};

// One save of every record form, in the order several packages would write them to one unit.
const std::vector<Save>& everyForm() {
  static const std::vector<Save> saves = {
      {"whole grid",
       [](UnitFile& f) {
         // The writers take the step before the period, while the dump prints the period first: 3,
         // 2 here becomes "2,3". In the summary the sum equals the maximum because the other
         // values, about 250008 together, vanish beside 1e+30 in floating point.
         writeBudgetGrid(3, 2, "         STORAGE", f, kValues, kNumCols, kNumRows, kNumLayers,
                         nullptr);
       },
       "2,3,STORAGE,1,1,1,0.5\n2,3,STORAGE,1,1,2,-1.25\n2,3,STORAGE,1,2,1,2\n"
       "2,3,STORAGE,1,2,2,0.1\n2,3,STORAGE,2,1,1,1e-07\n2,3,STORAGE,2,1,2,1e+30\n"
       "2,3,STORAGE,2,2,1,250000\n2,3,STORAGE,2,2,2,7\n",
       "STORAGE,2,3,2x2x2,-1.25,1e+30,1e+30\n"},
      {"whole grid with times",
       [](UnitFile& f) {
         // The three times at the end do not reach the CSV, as budget dumps have no time columns;
         // the lines must look like those of the save without times.
         writeBudgetGridTimed(3, 2, " FLOW RIGHT FACE", f, kValues, kNumCols, kNumRows,
                              kNumLayers, nullptr, 10.0f, 30.0f, 130.0f);
       },
       "2,3,FLOW RIGHT FACE,1,1,1,0.5\n2,3,FLOW RIGHT FACE,1,1,2,-1.25\n"
       "2,3,FLOW RIGHT FACE,1,2,1,2\n2,3,FLOW RIGHT FACE,1,2,2,0.1\n"
       "2,3,FLOW RIGHT FACE,2,1,1,1e-07\n2,3,FLOW RIGHT FACE,2,1,2,1e+30\n"
       "2,3,FLOW RIGHT FACE,2,2,1,250000\n2,3,FLOW RIGHT FACE,2,2,2,7\n",
       "FLOW RIGHT FACE,2,3,2x2x2,-1.25,1e+30,1e+30\n"},
      {"list",
       [](UnitFile& f) {
         // The 2 after the grid size is the item count, and it must match the number of
         // writeBudgetListItem calls that follow, since the reader relies on it to find the next
         // save.
         writeBudgetListHeader(3, 2, "           WELLS", f, kNumCols, kNumRows, kNumLayers, 2,
                               nullptr, 10.0f, 30.0f, 130.0f);
         // Items are given as column, row, layer and dumped as layer, row, column: 2, 1, 1 prints
         // as "1,1,2".
         writeBudgetListItem(f, kNumCols, kNumRows, 2, 1, 1, -3.5f);
         writeBudgetListItem(f, kNumCols, kNumRows, 1, 2, 2, 0.25f);
       },
       "2,3,WELLS,1,1,2,-3.5\n2,3,WELLS,2,2,1,0.25\n", "WELLS,2,3,2 items,-3.5,0.25,-3.25\n"},
      {"empty list",
       [](UnitFile& f) {
         // A count of zero leaves a header with no items after it. The summary then has empty
         // minimum and maximum fields but a sum of 0.
         writeBudgetListHeader(3, 2, "          DRAINS", f, kNumCols, kNumRows, kNumLayers, 0,
                               nullptr, 10.0f, 30.0f, 130.0f);
       },
       "", "DRAINS,2,3,0 items,,,0\n"},
      {"layer indicator",
       [](UnitFile& f) {
         // One layer number for each column of cells, in row order. The value comes from that
         // layer of the whole grid: row 1, column 2 has layer 2, so it takes kValues[4 + 1], which
         // is 1e+30, and row 2, column 2 has layer 1 and takes kValues[3], 0.1.
         const std::vector<std::int32_t> layers = {1, 2, 2, 1};
         writeBudgetLayerIndicator(3, 2, "        RECHARGE", f, kValues, layers, 0, kNumCols,
                                   kNumRows, kNumLayers, nullptr, 10.0f, 30.0f, 130.0f);
       },
       "2,3,RECHARGE,1,1,1,0.5\n2,3,RECHARGE,2,1,2,1e+30\n2,3,RECHARGE,2,2,1,250000\n"
       "2,3,RECHARGE,1,2,2,0.1\n",
       "RECHARGE,2,3,2x2,0.1,1e+30,1e+30\n"},
      {"layer 1 only",
       [](UnitFile& f) {
         // With no indicator array the fixed layer 1 is passed instead, so the first four values
         // are saved: 0.5 - 1.25 + 2 + 0.1 gives the sum 1.35.
         writeBudgetLayerIndicator(3, 2, "              ET", f, kValues, {}, 1, kNumCols,
                                   kNumRows, kNumLayers, nullptr, 10.0f, 30.0f, 130.0f);
       },
       "2,3,ET,1,1,1,0.5\n2,3,ET,1,1,2,-1.25\n2,3,ET,1,2,1,2\n2,3,ET,1,2,2,0.1\n",
       "ET,2,3,2x2,-1.25,2,1.35\n"},
  };
  return saves;
}

// The framed file as the writers left it, or the same records in the escaped form.
std::string inForm(const std::string& framed, bool escaped) {
  if (!escaped) return framed;
  // The name is the same on each call, so a later call overwrites the copy made by an earlier one.
  const std::string name = scratchPath("dump_escaped.bin");
  writeFileBytes(name, escapedCopy(fileBytes(framed)));
  return name;
}

TEST(BudgetDump, EveryRecordFormInBothFramings) {
  const std::string name = scratchPath("dump_budget_forms.bin");
  std::string csv = "period,step,label,layer,row,column,value\n";
  std::string summary = "label,period,step,shape,min,max,sum\n";
  {
    // The table lives only in this block, so it is gone before dumpOf opens the file by name.
    UnitTable units;
    UnitFile& f = units.open(40, name, FileForm::Unformatted);
    // The saves follow one another in a single file, so misjudging where one form ends would also
    // spoil the saves after it. The expected texts grow in the same order.
    for (const Save& s : everyForm()) {
      s.write(f);
      csv += s.csv;
      summary += s.summary;
    }
  }
  for (bool escaped : {false, true}) {
    SCOPED_TRACE(escaped ? "escaped" : "framed");
    const std::string file = inForm(name, escaped);
    const auto dumped = dumpOf(file);
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, csv);
    EXPECT_EQ(dumped.err, "");
    EXPECT_EQ(dumpOf(file, true).out, summary);
  }
}

TEST(LayerSaveDump, LayersAndCrossSectionsInBothFramings) {
  const std::string name = scratchPath("dump_layer_saves.bin");
  {
    UnitTable units;
    UnitFile& f = units.open(41, name, FileForm::Unformatted);
    const std::vector<float> layer = {10.5f, 10.25f, 10.0f, 9.75f, 9.5f, 999.99f};
    // Step 4 comes before period 3 again, then the step's and the run's elapsed times; the last
    // three numbers are columns, rows and layer, so the six values fill 3 x 2 cells of layer 2.
    saveLayerBinary(layer, "            HEAD", 4, 3, 12.5f, 112.5f, 3, 2, 2, f);
    const std::vector<float> section = {1.0f, -2.0f};
    // A cross-section is marked by layer -1, which the dump prints unchanged.
    saveLayerBinary(section, "        DRAWDOWN", 1, 4, 0.25f, 1.0e6f, 2, 1, -1, f);
    // A label holding a comma and quotes is quoted as CSV quotes fields.
    const std::vector<float> one = {3.0f};
    saveLayerBinary(one, "SAND, \"FINE\"", 1, 4, 0.25f, 1.0e6f, 1, 1, 1, f);
  }
  // Numbers take the shorter of plain and exponent notation: 1.0e6 becomes 1e+06, whereas 250000
  // in the budget test stays as it is.
  const std::string csv =
      "period,step,period_time,total_time,label,layer,row,column,value\n"
      "3,4,12.5,112.5,HEAD,2,1,1,10.5\n3,4,12.5,112.5,HEAD,2,1,2,10.25\n"
      "3,4,12.5,112.5,HEAD,2,1,3,10\n3,4,12.5,112.5,HEAD,2,2,1,9.75\n"
      "3,4,12.5,112.5,HEAD,2,2,2,9.5\n3,4,12.5,112.5,HEAD,2,2,3,999.99\n"
      "4,1,0.25,1e+06,DRAWDOWN,-1,1,1,1\n4,1,0.25,1e+06,DRAWDOWN,-1,1,2,-2\n"
      "4,1,0.25,1e+06,\"SAND, \"\"FINE\"\"\",1,1,1,3\n";
  const std::string summary =
      "label,period,step,shape,min,max,sum\n"
      "HEAD,3,4,3x2 layer 2,9.5,999.99,1049.99\n"
      "DRAWDOWN,4,1,2x1 layer -1,-2,1,-1\n"
      "\"SAND, \"\"FINE\"\"\",4,1,1x1 layer 1,3,3,3\n";
  for (bool escaped : {false, true}) {
    SCOPED_TRACE(escaped ? "escaped" : "framed");
    const std::string file = inForm(name, escaped);
    EXPECT_EQ(dumpOf(file).out, csv);
    EXPECT_EQ(dumpOf(file, true).out, summary);
  }
}

// A budget file of one whole-grid save of a 2 x 1 x 1 grid: 0xFD, the header record at byte
// 1 (0x90, 36 bytes, 0x94), the values record at byte 39 (4 header bytes, 8 bytes, 0x30).
Bytes smallBudgetFile() {
  // A length byte holds the length times four, its low two bits telling how many header bytes
  // follow the first: 36 x 4 = 0x90. The trailer counts the header bytes too: (36 + 1) x 4 = 0x94.
  Bytes b{0xFD, 0x90};
  for (const Bytes& item : {bytesOf(1), bytesOf(1), textBytes("         STORAGE"), bytesOf(2),
                            bytesOf(1), bytesOf(1)}) {
    append(b, item);
  }
  b.push_back(0x94);
  // Low bits of 3 announce a four-byte header: 8 x 4 + 3 = 0x23, and the trailer is (8 + 4) x 4 =
  // 0x30. That trailer is byte 51, so the whole file is 52 bytes long.
  append(b, {0x23, 0, 0, 0});
  append(b, bytesOf(1.5f));
  append(b, bytesOf(-2.5f));
  b.push_back(0x30);
  return b;
}

// The small file with the bytes from `at` on replaced by `tail`.
Bytes changed(std::size_t at, const Bytes& tail) {
  // Offsets worth cutting at are 39, where the values record starts, 43, its first data byte, and
  // 51, its trailer.
  Bytes b = smallBudgetFile();
  b.resize(at);
  append(b, tail);
  return b;
}

// A compact save's header and time record with the given form code, then `rest`.
Bytes compactSave(std::int32_t formCode, const Bytes& rest) {
  // The layer count is written as -1: its sign marks the compact form, and its size still gives a
  // grid of one layer.
  Bytes b{0xFD, 0x90};
  for (const Bytes& item : {bytesOf(1), bytesOf(1), textBytes("           WELLS"), bytesOf(2),
                            bytesOf(1), bytesOf(-1)}) {
    append(b, item);
  }
  // 0x94 closes the header record and 0x40 opens the 16-byte record of form code and times. That
  // record ends at byte 56, so `rest` starts as record 3 at byte 57.
  append(b, {0x94, 0x40});
  for (const Bytes& item : {bytesOf(formCode), bytesOf(1.0f), bytesOf(1.0f), bytesOf(1.0f)}) {
    append(b, item);
  }
  b.push_back(0x44);
  append(b, rest);
  return b;
}

// Frames data with one-byte lengths, which limits it to 62 bytes: at 63 the trailer would be 64 x
// 4 = 256 and no longer fit a byte. The longest record built here has 40.
Bytes record(const Bytes& data) {
  Bytes b{static_cast<std::uint8_t>(data.size() * 4)};
  append(b, data);
  b.push_back(static_cast<std::uint8_t>((data.size() + 1) * 4));
  return b;
}

TEST(DumpErrors, DamagedFilesNameTheRecordAndByte) {
  // Four data bytes and two framing bytes fill bytes 57 to 62, so the first list item is expected
  // at byte 63.
  const Bytes countTwo = record(bytesOf(2));
  Bytes itemOutside = bytesOf(3);
  append(itemOutside, bytesOf(1.0f));
  // The first indicator is valid and the second is not, so the message has to name 5.
  Bytes indicatorOutside = record([] {
    Bytes b = bytesOf(1);
    append(b, bytesOf(5));
    return b;
  }());
  // A link file: a one-cell array group, then a list header claiming two entries.
  const Bytes linkListCut = [] {
    Bytes b{0xFD};
    // Five integers come before the label here, against two in a budget header, though both
    // records are 36 bytes long; the length alone cannot tell the two kinds of file apart.
    const auto header = [](const std::string& label, std::int32_t layers) {
      Bytes h;
      for (const Bytes& item : {bytesOf(1), bytesOf(1), bytesOf(1), bytesOf(1), bytesOf(layers),
                                textBytes(label)}) {
        append(h, item);
      }
      return h;
    };
    append(b, record(header("    STORAGE     ", 1)));
    append(b, record(bytesOf(1.0f)));
    Bytes list = header("      WELLS     ", 1);
    // The added count makes the header 40 bytes. The records before it end at byte 44, and 45 + 42
    // puts the missing first entry at byte 87.
    append(list, bytesOf(2));
    append(b, record(list));
    return b;
  }();
  struct Case {
    const char* what;
    Bytes file;
    std::string message;
  };
  // The 3-byte record is framed correctly, so its length is what rules it out. Four bytes of 0xFF
  // claim 1073741823 bytes where two follow, which must end in a message and not in an attempt to
  // read that much. A cut at 45 leaves two of the eight value bytes.
  const Case cases[] = {
      {"empty file", {}, "record 1 at byte 1: INPUT/OUTPUT ERROR ON UNIT 1 ("},
      {"mark only", {0xFD}, "record 1 at byte 1: the file holds no records"},
      {"unknown first byte", {0x41, 0x04, 1, 0x08}, "FIRST BYTE IS 0x41, NOT 0xFD OR 0xFC"},
      {"no header of a result file", {0xFD, 0x0C, 1, 2, 3, 0x10},
       "record 1 at byte 1: not a file of layer saves, cell-by-cell budgets or link records: "
       "its first record holds 3 bytes"},
      {"header claiming a record longer than the file", {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
       "END OF FILE INSIDE THE RECORD AT BYTE 1"},
      {"ends after the header", changed(39, {}),
       "record 2 at byte 39: the file ends where the values of the grid should follow"},
      {"cut inside the values", changed(45, {}),
       "record 2 at byte 39: INPUT/OUTPUT ERROR ON UNIT 1 (", },
      {"damaged trailer", changed(51, {0x34}),
       "DAMAGED RECORD AT BYTE 39: ITS TRAILER DOES NOT MATCH ITS LENGTH"},
      {"values record of the wrong length", changed(39, record(bytesOf(1.5f))),
       "record 2 at byte 39: the values of columns x rows x layers cells should hold 8 bytes, "
       "but the record holds 4"},
      {"a second header of the wrong length", [] {
         Bytes b = smallBudgetFile();
         append(b, record({1, 2}));
         return b;
       }(),
       "record 3 at byte 52: a budget-save header should hold 36 bytes, but the record holds 2"},
      {"unknown form code", compactSave(7, {}), "record 2 at byte 39: unknown form code 7"},
      {"list shorter than its count", compactSave(2, countTwo),
       "record 4 at byte 63: the file ends where list item 1 of 2 should follow"},
      {"list item outside the grid", compactSave(2, [&] {
         Bytes b = countTwo;
         append(b, record(itemOutside));
         return b;
       }()),
       "record 4 at byte 63: list item 1 names cell 3, outside the grid of 2 cells"},
      {"link list shorter than its count", linkListCut,
       "record 4 at byte 87: the file ends where cell entry 1 of 2 should follow"},
      {"layer indicator outside the grid", compactSave(3, indicatorOutside),
       "record 3 at byte 57: layer indicator 5 is not a layer of the grid (1 to 1)"},
      {"escaped form with a stray escape", {0xFC, 1, 0xFC, 0x41, 0xFE},
       "ESCAPE BYTE 0xFC FOLLOWED BY 0x41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = scratchPath("dump_damaged.bin");
    writeFileBytes(name, c.file);
    const auto dumped = dumpOf(name);
    EXPECT_EQ(dumped.status, 1);
    // A search that may match only at position 0 makes this a test of the prefix.
    EXPECT_EQ(dumped.err.rfind("aquiron-dump: " + name + ": ", 0), 0u) << dumped.err;
    EXPECT_NE(dumped.err.find(c.message), std::string::npos) << dumped.err;
    // The first newline must be the last character. Empty text would pass this line, as npos
    // equals 0 - 1, but it fails the prefix check above.
    EXPECT_EQ(dumped.err.find('\n'), dumped.err.size() - 1) << "one line: " << dumped.err;
  }
}

TEST(DumpErrors, WhatWasDecodedBeforeTheDamageIsStillPrinted) {
  // A second save cut inside its values record.
  const Bytes save = smallBudgetFile();
  Bytes file = save;
  // The copy skips the 0xFD mark, which belongs once at the start of a file, and stops two bytes
  // into the values. Its header starts at byte 52 and its values record at 52 + 38 = 90.
  append(file, Bytes(save.begin() + 1, save.begin() + 45));
  const std::string name = scratchPath("dump_partly_damaged.bin");
  writeFileBytes(name, file);
  const auto dumped = dumpOf(name);
  EXPECT_EQ(dumped.status, 1);
  // The second save adds no line, although its header could be read in full.
  EXPECT_EQ(dumped.out,
            "period,step,label,layer,row,column,value\n1,1,STORAGE,1,1,1,1.5\n"
            "1,1,STORAGE,1,1,2,-2.5\n");
  EXPECT_NE(dumped.err.find("record 4 at byte 90: "), std::string::npos) << dumped.err;
}

}  // namespace
}  // namespace aq
