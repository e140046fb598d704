/*
 * Feeds control records and data to the array readers and checks the values stored, the text
 * written to the listing, the input line left unread and the message of a stop. A test first
 * writes its data files, then start() builds a new unit table with a listing and an input file,
 * and openData() adds further units to that table. The readers get these units through in(). Most
 * tests walk a table of cases and call start() again for each one, so no open unit or file
 * position carries over from the case before.
 */
#include "io/array_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/framing.h"
#include "io/listing_text.h"
#include "io/save.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

using testing::trimLines;

// Control records come from this unit, and an INTERNAL array has its values on the lines right
// after its record. The number also shows up in the expected headings and messages as UNIT 5.
constexpr int kInput = 5;
constexpr int kList = 6;
// The three labels are padded on the left to 24 characters. Headings print them with the padding,
// while several error messages show them without it, so both spellings occur in the expected text.
const char* const kHead = "            INITIAL HEAD";
const char* const kBound = "          BOUNDARY ARRAY";
const char* const kDelr = "                    DELR";

// A listing, an input file and whatever data files a case needs, all named after the running
// test so that tests run side by side do not share files.
class ArrayReading : public ::testing::Test {
 protected:
  void SetUp() override { prefix_ = testing::scratchPrefix("ar"); }

  std::string path(const std::string& leaf) const { return prefix_ + leaf; }

  // Replaces every "@" in the text with this test's file prefix.
  std::string withPaths(std::string text) const {
    // The search resumes after the inserted prefix, so an @ inside the prefix itself would not be
    // replaced again and the loop is sure to end.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, prefix_);
      at += prefix_.size();
    }
    return text;
  }

  // Paths are filled in within the contents too, which lets a control record name a data file as
  // @open.dat. No unit table is needed, so data files can be written before start().
  void writeText(const std::string& leaf, const std::string& text) {
    std::remove(path(leaf).c_str());
    testing::writeFile(path(leaf), withPaths(text));
  }

  // Fresh units: the listing, the input file holding `text`, nothing else.
  void start(const std::string& text) {
    // The new table replaces the old one along with every unit opened on it, so openData() has to
    // follow start(), never come before it. Data files on disk stay as they are and serve all the
    // cases of a test.
    units_ = std::make_unique<UnitTable>();
    std::remove(path("list").c_str());
    units_->open(kList, path("list"));
    writeText("in", text);
    units_->open(kInput, path("in"));
  }

  void openData(int unit, const std::string& leaf, FileForm form = FileForm::Formatted) {
    units_->open(unit, path(leaf), form);
  }

  // Built from the current table, so call it again after each start() and do not keep the result
  // from one case to the next.
  ArrayInput in() { return {*units_, kInput, kList}; }
  UnitTable& units() { return *units_; }

  // The listing so far, without the blanks that end its lines.
  std::string listing() {
    // The file is read back from disk, so the listing unit must write out its buffer first.
    units_->at(kList).flush();
    return trimLines(testing::fileText(path("list")));
  }

  // The next line of the input file, to show what a reader left unread.
  std::string nextInputLine() {
    std::string line;
    // The end of the file comes back as a text of its own, so that it cannot pass for an empty
    // line. A successful call uses up the line it returns.
    if (!units_->at(kInput).readLine(line)) return "<end of file>";
    return line;
  }

  std::string prefix_;
  std::unique_ptr<UnitTable> units_;
};

// A layer saved as binary records, the way a previous run would have saved it.
void saveLayer(const std::string& name, const std::vector<float>& values, int cols, int rows) {
  // The table is local, so it is destroyed on return, before the caller opens the same file for
  // reading on another unit.
  UnitTable t;
  std::remove(name.c_str());
  UnitFile& f = t.open(40, name, FileForm::Unformatted);
  // Columns go before rows here, whereas the array readers take rows first. The layer of 2 rows by
  // 3 columns is therefore saved with 3, 2 and read with 2, 3.
  saveLayerBinary(values, "            HEAD", 3, 2, 10.0f, 25.0f, cols, rows, 1, f);
}

void saveIntLayer(const std::string& name, const std::vector<std::int32_t>& values) {
  UnitTable t;
  std::remove(name.c_str());
  UnitFile& f = t.open(40, name, FileForm::Unformatted);
  // A saved layer's header: any values at all, but all 44 bytes of it.
  const std::int32_t header[11] = {1, 1, 7};
  const BinaryPart headerPart{header, sizeof header};
  writeRecord(f, std::span<const BinaryPart>(&headerPart, 1), true);
  // The file holds two records, a header and then the values, which is the order the binary reader
  // goes through them.
  writeArrayRecord(f, std::span<const std::int32_t>(values), values.size());
}

struct RealCase {
  const char* name;
  const char* input;  // "@" stands for this test's file prefix
  std::vector<float> expected;
};

// Each control-record form for a layer of 2 rows x 3 columns, no echo.
TEST_F(ArrayReading, RealLayerFromEveryKindOfControlRecord) {
  // The values count down so that a result read from this file cannot be mistaken for one of the
  // other sources, whose values count up.
  writeText("ext.dat", "9 8 7\n6 5 4\n");
  writeText("open.dat", "1.5 2.5 3.5\n4.5 5.5 6.5\n");
  saveLayer(path("layer.bin"), {1, 2, 3, 4, 5, 6}, 3, 2);
  // Two rules explain many of the expected values. A field without a point takes the decimals of
  // its format, so under (3F4.1) 15 is read as 1.5 while 2.5 stays 2.5. A format shorter than the
  // row starts again on a new line, so (2F4.0) reads a row of three from two lines. In the fixed
  // form, the first number chooses the source: 0 is a constant, a positive number a formatted unit
  // and a negative one a binary unit.
  const std::vector<RealCase> cases = {
      {"constant", "CONSTANT 1.25\n", {1.25f, 1.25f, 1.25f, 1.25f, 1.25f, 1.25f}},
      {"free, doubled", "INTERNAL 2.0 (FREE) -1\n1 2 3\n4 5 6\n", {2, 4, 6, 8, 10, 12}},
      {"multiplier 0 leaves the values",
       "INTERNAL 0 (FREE) -1\n1 2 3\n4 5 6\n",
       {1, 2, 3, 4, 5, 6}},
      {"keywords and format folded", "internal 1.0 (free) -1\n1 2 3\n4 5 6\n", {1, 2, 3, 4, 5, 6}},
      {"each row starts a new line",
       "INTERNAL 1.0 (FREE) -1\n1 2 3 99\n4\n5,6\n",
       {1, 2, 3, 4, 5, 6}},
      {"user format, implied decimals",
       "INTERNAL 1.0 (3F4.1) -1\n  15 2.5  35\n  45  55 6.5\n",
       {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}},
      {"format shorter than a row",
       "INTERNAL 10.0 (2F4.0) -1\n   1   2\n   3\n   4   5\n   6\n",
       {10, 20, 30, 40, 50, 60}},
      {"quoted format with blanks",
       "INTERNAL 1.0 '(3 F4.1)' -1\n  15  25  35\n  45  55  65\n",
       {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}},
      {"external unit", "EXTERNAL 30 0.5 (FREE) -1\n", {4.5f, 4, 3.5f, 3, 2.5f, 2}},
      {"open/close file", "OPEN/CLOSE @open.dat 2.0 (FREE) -1\n", {3, 5, 7, 9, 11, 13}},
      {"binary on an external unit", "EXTERNAL 31 1.0 (BINARY) -1\n", {1, 2, 3, 4, 5, 6}},
      {"binary open/close", "OPEN/CLOSE @layer.bin 3.0 (BINARY) -1\n", {3, 6, 9, 12, 15, 18}},
      {"fixed-form constant", "         0       3.5\n", {3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f}},
      {"fixed-form same unit",
       "         5       1.0(3F4.0)                   -1\n   1   2   3\n"
       "   4   5   6\n",
       {1, 2, 3, 4, 5, 6}},
      {"fixed-form free values",
       "        30        1.(FREE)                    -1\n",
       {9, 8, 7, 6, 5, 4}},
      {"fixed-form binary",
       "       -31       0.5                            -1\n",
       {0.5f, 1, 1.5f, 2, 2.5f, 3}},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra line marks where the reader should stop. It must still be unread afterwards,
    // whether the values came from the input unit, from another file or from a constant.
    start(std::string(c.input) + "NEXT RECORD\n");
    // Both units are opened anew for each case, so their files are read from the top even when an
    // earlier case has already used them.
    openData(30, "ext.dat");
    openData(31, "layer.bin", FileForm::Unformatted);
    // No case expects -99, so an element the reader failed to fill shows up in the comparison.
    std::vector<float> values(6, -99.0f);
    readRealArray2D(in(), values, kHead, 2, 3, 1);
    EXPECT_EQ(values, c.expected);
    EXPECT_EQ(nextInputLine(), "NEXT RECORD");
    // An OPEN/CLOSE record borrows this unit for one array. It has to be free again afterwards, or
    // the next such record would find it taken.
    EXPECT_FALSE(units().isOpen(kOpenCloseUnit));
    // A run of dots is the rule under the column header of an echoed array, so its absence proves
    // that a print code of -1 and a constant both print no values.
    EXPECT_EQ(listing().find("..."), std::string::npos) << "no echo was asked for";
  }
}

struct IntCase {
  const char* name;
  const char* input;
  std::vector<std::int32_t> expected;
};

TEST_F(ArrayReading, IntegerLayerFromEveryKindOfControlRecord) {
  writeText("ext.dat", "1 0 -1\n1 1 0\n");
  saveIntLayer(path("ibound.bin"), {1, 1, 0, -1, 1, 1});
  // The multiplier is an integer too, and -1 simply flips the signs. Under (3I2) the text " 1 0-1"
  // splits by width alone into 1, 0 and -1, with no separator between the last two.
  const std::vector<IntCase> cases = {
      {"constant", "CONSTANT 3\n", {3, 3, 3, 3, 3, 3}},
      {"free, tripled", "INTERNAL 3 (FREE) -1\n1 0 -1\n2 2 0\n", {3, 0, -3, 6, 6, 0}},
      {"multiplier 0 leaves the values",
       "INTERNAL 0 (FREE) -1\n1 0 -1\n2 2 0\n",
       {1, 0, -1, 2, 2, 0}},
      {"user format", "INTERNAL 1 (3I2) -1\n 1 0-1\n 2 2 0\n", {1, 0, -1, 2, 2, 0}},
      {"external", "EXTERNAL 30 -1 (FREE) -1\n", {-1, 0, 1, -1, -1, 0}},
      {"binary", "EXTERNAL 31 1 (BINARY) -1\n", {1, 1, 0, -1, 1, 1}},
      {"binary open/close", "OPEN/CLOSE @ibound.bin 2 (BINARY) -1\n", {2, 2, 0, -2, 2, 2}},
      {"fixed-form constant", "         0        -1\n", {-1, -1, -1, -1, -1, -1}},
      {"fixed-form formatted",
       "         5         2(3I3)                     -1\n  1  2  3\n"
       "  4  5  6\n",
       {2, 4, 6, 8, 10, 12}},
      {"fixed-form binary", "       -31         1\n", {1, 1, 0, -1, 1, 1}},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(std::string(c.input) + "NEXT RECORD\n");
    openData(30, "ext.dat");
    openData(31, "ibound.bin", FileForm::Unformatted);
    std::vector<std::int32_t> values(6, -99);
    // Rows come before columns in this call, 2 then 3, and the values are stored row after row.
    readIntArray2D(in(), values, kBound, 2, 3, 1);
    EXPECT_EQ(values, c.expected);
    EXPECT_EQ(nextInputLine(), "NEXT RECORD");
  }
}

TEST_F(ArrayReading, VectorFromEveryKindOfControlRecord) {
  writeText("delr.dat", "100 200\n300 400 500\n");
  // A vector is one read from start to end, so free-form values may break across lines anywhere: 1
  // 2 on one line and 3 4 5 on the next fill all five. With (2F5.0) the format is used over and
  // over, taking lines of 2, 2 and 1 values.
  const std::vector<RealCase> cases = {
      {"constant", "CONSTANT 50\n", {50, 50, 50, 50, 50}},
      {"one read over several lines", "INTERNAL 1.0 (FREE) -1\n1 2\n3 4 5\n", {1, 2, 3, 4, 5}},
      {"user format with reversion",
       "INTERNAL 2.0 (2F5.0) -1\n    1    2\n    3    4\n    5\n",
       {2, 4, 6, 8, 10}},
      {"open/close", "OPEN/CLOSE @delr.dat 0.01 (FREE) -1\n", {1, 2, 3, 4, 5}},
      {"fixed-form constant", "         0      25.0\n", {25, 25, 25, 25, 25}},
      // A vector has no binary form: a negative locator is a constant too.
      {"fixed-form negative locator", "        -3       7.5\n", {7.5f, 7.5f, 7.5f, 7.5f, 7.5f}},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(std::string(c.input) + "NEXT RECORD\n");
    std::vector<float> values(5, -99.0f);
    readRealArray1D(in(), values, kDelr, 5);
    EXPECT_EQ(values, c.expected);
    EXPECT_EQ(nextInputLine(), "NEXT RECORD");
  }
}

TEST_F(ArrayReading, SuccessiveArraysShareAnExternalFile) {
  writeText("layers.dat", "1 2\n3 4\n5 6\n7 8\n");
  start("EXTERNAL 30 1.0 (FREE) -1\nEXTERNAL 30 1.0 (FREE) -1\n");
  openData(30, "layers.dat");
  std::vector<float> layer1(4), layer2(4);
  readRealArray2D(in(), layer1, kHead, 2, 2, 1);
  readRealArray2D(in(), layer2, kHead, 2, 2, 2);
  EXPECT_EQ(layer1, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(layer2, (std::vector<float>{5, 6, 7, 8}));
}

struct HeadingCase {
  const char* name;
  bool integer;
  // A positive number is named in the heading as the layer, 0 names no layer, and -1 stands for a
  // cross section.
  int layer;
  const char* input;
  std::string expected;
};

TEST_F(ArrayReading, HeadingsNameTheSourceOfEveryArray) {
  saveLayer(path("layer.bin"), {1, 2, 3, 4}, 2, 2);
  const std::string head(kHead), bound(kBound);
  // Some differences between near-identical headings are deliberate parts of the expected text. A
  // binary real array with layer 0 or -1 has its label further left than one with a layer number,
  // while integer labels keep the deeper indent. A constant for a cross section does not say so. A
  // read format is padded to 20 characters, and a fixed-form record shows it in the case it was
  // written in.
  const std::vector<HeadingCase> cases = {
      {"real constant, layer", false, 3, "CONSTANT 1\n",
       " \n " + head + " =   1.000000     FOR LAYER   3\n"},
      {"real constant, no layer", false, 0, "CONSTANT -0.5\n",
       " \n " + head + " = -0.5000000    \n"},
      {"integer constant, layer", true, 2, "CONSTANT 1\n",
       " \n " + bound + " =              1 FOR LAYER   2\n"},
      {"integer constant, cross section", true, -1, "CONSTANT 1\n",
       " \n " + bound + " =              1\n"},
      {"formatted, layer", false, 2, "INTERNAL 1.0 (FREE) -1\n1 2\n3 4\n",
       " \n\n\n           " + head +
           " FOR LAYER   2\n"
           " READING ON UNIT   5 WITH FORMAT: (FREE)              \n"},
      {"formatted, no layer", false, 0, "INTERNAL 1.0 (2F4.0) -1\n   1   2\n   3   4\n",
       " \n\n\n           " + head + "\n READING ON UNIT   5 WITH FORMAT: (2F4.0)             \n"},
      {"formatted, cross section", true, -1, "INTERNAL 1 (FREE) -1\n1 2\n3 4\n",
       " \n\n\n           " + bound +
           " FOR CROSS SECTION\n"
           " READING ON UNIT   5 WITH FORMAT: (FREE)              \n"},
      {"fixed-form format as written", false, 1,
       "         5        1.(2f4.0)                   -1\n   1   2\n   3   4\n",
       " \n\n\n           " + head +
           " FOR LAYER   1\n"
           " READING ON UNIT   5 WITH FORMAT: (2f4.0)             \n"},
      {"binary real, layer", false, 4, "EXTERNAL 31 1.0 (BINARY) -1\n",
       " \n\n\n           " + head + " FOR LAYER   4\n READING BINARY ON UNIT  31\n"},
      {"binary real, no layer", false, 0, "EXTERNAL 31 1.0 (BINARY) -1\n",
       " \n\n\n " + head + "\n READING BINARY ON UNIT  31\n"},
      {"binary real, cross section", false, -1, "EXTERNAL 31 1.0 (BINARY) -1\n",
       " \n\n\n " + head + " FOR CROSS SECTION\n READING BINARY ON UNIT  31\n"},
      {"binary integer, no layer", true, 0, "EXTERNAL 31 1 (BINARY) -1\n",
       " \n\n\n           " + bound + "\n READING BINARY ON UNIT  31\n"},
      {"binary integer, cross section", true, -1, "EXTERNAL 31 1 (BINARY) -1\n",
       " \n\n\n           " + bound + " FOR CROSS SECTION\n READING BINARY ON UNIT  31\n"},
      {"open/close", false, 1, "OPEN/CLOSE @layer.bin 1.0 (BINARY) -1\n",
       withPaths(" \n OPENING FILE ON UNIT  99:\n @layer.bin\n \n\n\n           " + head +
                 " FOR LAYER   1\n READING BINARY ON UNIT  99\n")},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only arrays from INTERNAL, EXTERNAL or OPEN/CLOSE carry a print code here, and it is -1, so
    // the listing holds the heading and nothing after it.
    start(c.input);
    openData(31, "layer.bin", FileForm::Unformatted);
    if (c.integer) {
      std::vector<std::int32_t> values(4);
      readIntArray2D(in(), values, kBound, 2, 2, c.layer);
    } else {
      std::vector<float> values(4);
      readRealArray2D(in(), values, kHead, 2, 2, c.layer);
    }
    // The expected text keeps its trailing blanks, as the formats produce them, so it goes through
    // the same trimming as the listing before the two are compared.
    EXPECT_EQ(listing(), trimLines(c.expected));
  }
}

TEST_F(ArrayReading, EchoesWithThePrintCode) {
  const std::string heading = " \n\n\n           " + std::string(kHead) +
                              " FOR LAYER   1\n"
                              " READING ON UNIT   5 WITH FORMAT: (FREE)              \n";
  // A real layer is echoed untitled in the wrap form, with its multiplier applied.
  start("INTERNAL 2.0 (FREE) 3\n0.5 1 1.5\n2 2.5 3\n");
  std::vector<float> values(6);
  readRealArray2D(in(), values, kHead, 2, 3, 1);
  // Code 3 uses eight-character fields with one decimal. The input 0.5 appears as 1.0 because the
  // multiplier 2.0 is applied before the echo, not after it.
  EXPECT_EQ(listing(), trimLines(heading + " \n"
                                           "           1       2       3\n"
                                           " ...........................\n"
                                           "   1      1.0     2.0     3.0\n"
                                           "   2      4.0     5.0     6.0\n"));

  // A missing print code reads as 0, which for integers is code 6.
  start("INTERNAL 1 (FREE)\n1 0 -1\n");
  std::vector<std::int32_t> ints(3);
  readIntArray2D(in(), ints, kBound, 1, 3, 1);
  // Code 6 has fields of twelve characters, so the rule under the header is 4 + 3 * 12 = 40 dots
  // long.
  EXPECT_EQ(listing(), trimLines(" \n\n\n           " + std::string(kBound) +
                                 " FOR LAYER   1\n"
                                 " READING ON UNIT   5 WITH FORMAT: (FREE)              \n"
                                 " \n"
                                 "                1           2           3\n"
                                 " ........................................\n"
                                 "   1            1           0          -1\n"));
}

TEST_F(ArrayReading, VectorEchoTenOrFiveValuesALine) {
  const std::string heading = " \n\n\n           " + std::string(kDelr) +
                              "\n READING ON UNIT   5 WITH FORMAT: (FREE)              \n";
  // Print code 0 puts ten values on a line, so twelve values take one full line and one of two.
  // Five significant digits are kept, which is why 9.0000 is followed by 10.000.
  start("INTERNAL 1.0 (FREE) 0\n1 2 3 4 5 6 7 8 9 10 11 12\n");
  std::vector<float> values(12);
  readRealArray1D(in(), values, kDelr, 12);
  EXPECT_EQ(
      listing(),
      trimLines(heading + "   1.0000       2.0000       3.0000       4.0000       5.0000    "
                          "   6.0000       7.0000       8.0000       9.0000       10.000    \n"
                          "   11.000       12.000    \n"));

  // Print code 1 puts five values on a line, so eight values break after the fifth. The last one,
  // 0.05, is too small for the fixed-point form and shows the exponent form in the same column.
  start("INTERNAL 1.0 (FREE) 1\n1 2 3 4 5 6 7 0.05\n");
  // The vector is cut from 12 elements to 8 to match the count passed below, and cleared so that
  // nothing from the first read remains.
  values.assign(8, 0.0f);
  readRealArray1D(in(), values, kDelr, 8);
  EXPECT_EQ(
      listing(),
      trimLines(heading + "   1.0000       2.0000       3.0000       4.0000       5.0000    \n"
                          "   6.0000       7.0000      5.00000E-02\n"));
}

struct ErrorCase {
  const char* name;
  bool integer;
  int layer;
  const char* input;
  // These are pieces of the message and not its whole text, and an @ in one is replaced by the
  // file prefix before the search.
  std::vector<std::string> mentions;  // the message names each of these
};

// Every bad input stops the run with one message that says which array, which layer, which
// unit and what was wrong.
TEST_F(ArrayReading, BadInputStopsTheRunNamingTheArray) {
  // Three values of four bytes make a record of 12 bytes, but the 2 x 2 array asks for 16. Both
  // numbers must appear in the message.
  saveLayer(path("short.bin"), {1, 2, 3}, 3, 1);
  writeText("bytes.bin", "plain text, not records\n");
  {
    // A 20-byte first record, then a record that would fill the 2 x 2 array.
    UnitTable t;
    // The header record is 5 * 4 = 20 bytes where a saved layer has 44. The value record after it
    // is the right size, so only the header can be the cause of the stop. The enclosing braces end
    // the table's life before the cases open the file.
    UnitFile& f = t.open(40, path("header.bin"), FileForm::Unformatted);
    const std::int32_t shortHeader[5] = {1, 1, 2, 2, 1};
    const BinaryPart part{shortHeader, sizeof shortHeader};
    writeRecord(f, std::span<const BinaryPart>(&part, 1), true);
    const std::vector<float> four{1, 2, 3, 4};
    writeArrayRecord(f, std::span<const float>(four), four.size());
  }
  const std::vector<ErrorCase> cases = {
      {"fixed form that does not fit",
       false,
       2,
       "   abc    1.0\n",
       {" \n ERROR READING ARRAY CONTROL RECORD FOR             INITIAL HEAD FOR LAYER   2:\n"
        "    abc    1.0\n",
        "LINE 1 OF UNIT 5", "abc"}},
      {"fixed form, no layer",
       false,
       0,
       "         1      x.5\n",
       {" \n ERROR READING ARRAY CONTROL RECORD FOR             INITIAL HEAD:\n", "x.5"}},
      {"free-form multiplier not a number",
       false,
       2,
       "CONSTANT 1.0X\n",
       {"INITIAL HEAD FOR LAYER   2", "FILE UNIT   5 : ERROR CONVERTING \"1.0X\" TO A REAL NUMBER",
        "CONSTANT 1.0X"}},
      {"integer multiplier",
       true,
       1,
       "INTERNAL 1.5 (FREE) -1\n",
       {"BOUNDARY ARRAY FOR LAYER   1", "ERROR CONVERTING \"1.5\" TO AN INTEGER"}},
      {"print code not a number",
       false,
       1,
       "INTERNAL 1.0 (FREE) none\n",
       {"INITIAL HEAD FOR LAYER   1", "\"none\" TO AN INTEGER"}},
      {"external unit not a number",
       false,
       1,
       "EXTERNAL ten 1.0 (FREE) -1\n",
       {"INITIAL HEAD", "\"ten\" TO AN INTEGER"}},
      {"read format not a layout",
       false,
       3,
       "INTERNAL 1.0 (3Q4.1) -1\n 1 2 3\n",
       {"INITIAL HEAD FOR LAYER   3", "(3Q4.1)", "UNIT 5"}},
      // A fixed-form record asks for binary values by a negative unit only; there the
      // word (BINARY) is a read format like any other, and not a valid one.
      {"fixed form with the word for binary values",
       false,
       1,
       "         5       1.0(BINARY)                  -1\n",
       {"INITIAL HEAD FOR LAYER   1", "INVALID FORMAT (BINARY) READ FROM UNIT 5"}},
      {"missing read format", false, 3, "INTERNAL 1.0\n", {"INITIAL HEAD FOR LAYER   3", "UNIT 5"}},
      {"value that does not fit the format",
       false,
       1,
       "INTERNAL 1.0 (2F4.1) -1\n 1.5 2.5\n 3.5 x.5\n",
       {"ROW    2 OF INITIAL HEAD FOR LAYER   1", "LINE 3 OF UNIT 5", "x.5"}},
      {"free-form value that is not a number",
       true,
       1,
       "INTERNAL 1 (FREE) -1\n1 0\n1 abc\n",
       {"ROW    2 OF BOUNDARY ARRAY FOR LAYER   1", "UNIT 5", "abc"}},
      {"end of file inside the array",
       false,
       1,
       "INTERNAL 1.0 (FREE) -1\n1 2\n",
       {"ROW    2 OF INITIAL HEAD FOR LAYER   1", "END OF FILE", "UNIT 5"}},
      {"end of file inside a formatted row",
       false,
       -1,
       "INTERNAL 1.0 (1F4.0) -1\n   1\n",
       {"LAYER    1 OF INITIAL HEAD FOR CROSS SECTION", "END OF FILE", "UNIT 5"}},
      {"no control record",
       false,
       4,
       "",
       {"END OF FILE ON UNIT 5", "NO ARRAY CONTROL RECORD FOR INITIAL HEAD FOR LAYER   4"}},
      {"open/close file missing",
       false,
       1,
       "OPEN/CLOSE @missing.dat 1.0 (FREE) -1\n",
       {"INITIAL HEAD FOR LAYER   1", "missing.dat DOES NOT EXIST", "LINE     1 OF UNIT 5",
        "OPEN/CLOSE"}},
      {"unit no name-file entry opened",
       false,
       1,
       "EXTERNAL 44 1.0 (FREE) -1\n",
       {"INITIAL HEAD FOR LAYER   1", "NO FILE IS OPEN ON UNIT  44", "EXTERNAL 44"}},
      {"binary record shorter than the array",
       false,
       1,
       "OPEN/CLOSE @short.bin 1.0 (BINARY) 0\n",
       {"INITIAL HEAD FOR LAYER   1", "BINARY", "UNIT 99", "12 BYTES", "16"}},
      {"binary header record shorter than a saved layer's",
       false,
       1,
       "OPEN/CLOSE @header.bin 1.0 (BINARY) 0\n",
       {"INITIAL HEAD FOR LAYER   1", "BINARY", "UNIT 99", "HOLDS 20 BYTES, BUT 44"}},
      {"binary file that holds no records",
       true,
       1,
       "OPEN/CLOSE @bytes.bin 1 (BINARY) 0\n",
       {"BOUNDARY ARRAY FOR LAYER   1", "UNIT 99", "FIRST BYTE"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No line is added after the input here, unlike in the tests above. The end-of-file cases
    // depend on that, and the empty input leaves the reader without any control record.
    start(c.input);
    try {
      if (c.integer) {
        std::vector<std::int32_t> values(4);
        readIntArray2D(in(), values, kBound, 2, 2, c.layer);
      } else {
        std::vector<float> values(4);
        readRealArray2D(in(), values, kHead, 2, 2, c.layer);
      }
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "the run went on";
    } catch (const Stop& s) {
      // A stop also carries the unit its message goes to. Neither of these two special values will
      // do for bad input.
      EXPECT_NE(s.unit, kNoMessage);
      EXPECT_NE(s.unit, kConsole);
      for (const std::string& m : c.mentions) {
        // The whole message is printed when a piece is missing, since the case name alone would
        // not show what was said instead.
        EXPECT_NE(s.message.find(withPaths(m)), std::string::npos) << "missing \"" << m << "\" in\n"
                                                                   << s.message;
      }
    }
  }
}

TEST_F(ArrayReading, VectorCannotBeBinary) {
  // Unit 31 is never opened in this test. The stop must name unit 5, where the control record
  // stands, so the request has to be refused from the record itself and not by a failed attempt to
  // read the data.
  start("EXTERNAL 31 1.0 (BINARY) -1\n");
  std::vector<float> values(3);
  try {
    readRealArray1D(in(), values, kDelr, 3);
    // There is just one case here, so leaving the test at once loses nothing, and the checks below
    // run only when a stop was caught.
    FAIL() << "the run went on";
  } catch (const Stop& s) {
    EXPECT_NE(s.message.find("DELR"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("BINARY"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("UNIT 5"), std::string::npos) << s.message;
  }
}

}  // namespace
}  // namespace aq
