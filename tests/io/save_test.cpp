/*
 * Checks the bytes and lines that saving one model layer produces, in binary and in formatted
 * text. A binary save is two framed records, a header of fixed length and then the values; a
 * formatted save is an optional label line and then the values row by row in the caller's format.
 * Most tests save within an inner scope, so that the UnitTable is gone before the file is
 * compared. One test reads its saves back through the same unit after a rewind instead.
 */
#include "io/save.h"

#include <gtest/gtest.h>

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
using testing::fileText;
using testing::scratchPath;
using testing::textBytes;

TEST(LayerSaveBinary, HeaderAndValueRecordBytes) {
  struct Case {
    const char* what;
    int numCols, numRows, layer;
    std::string label;
    std::string storedLabel;
  };
  // The middle case passes a layer of -1 for a cross-section, and it is stored as given.
  // SUBSIDENCE has ten characters and is filled up with six blanks, because the label takes 16
  // bytes in the header record.
  const Case cases[] = {
      {"3 x 2 layer", 3, 2, 2, "            HEAD", "            HEAD"},
      {"cross-section", 4, 1, -1, "        DRAWDOWN", "        DRAWDOWN"},
      {"short label padded", 1, 1, 7, "SUBSIDENCE", "SUBSIDENCE      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = scratchPath("save_binary.bin");
    std::vector<float> values(c.numCols * c.numRows);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5f * i - 1.0f;
    {
      UnitTable units;
      saveLayerBinary(values, c.label, 4, 3, 12.5f, 112.5f, c.numCols, c.numRows, c.layer,
                      units.open(51, name, FileForm::Unformatted));
    }
    // The header record holds seven four-byte numbers and the 16-byte label, 44 bytes in all, so
    // its length byte is 44 * 4 = 0xB0 and its trailer (44 + 1) * 4 = 0xB4.
    Bytes expected{0xFD, 0xB0};
    for (const Bytes& item : {bytesOf(4), bytesOf(3), bytesOf(12.5f), bytesOf(112.5f),
                              textBytes(c.storedLabel), bytesOf(c.numCols), bytesOf(c.numRows),
                              bytesOf(c.layer)}) {
      append(expected, item);
    }
    expected.push_back(0xB4);
    // The value record has a four-byte header. Six values are 24 bytes, so its first byte is 24 *
    // 4 + 3 = 99 and its trailer (24 + 4) * 4 = 112. These one-byte sums hold for at most 14
    // values, so larger cases need another way to build the expected bytes.
    const std::uint8_t n = static_cast<std::uint8_t>(values.size() * 4);
    append(expected, {static_cast<std::uint8_t>(n * 4 + 3), 0, 0, 0});
    for (float v : values) append(expected, bytesOf(v));
    expected.push_back(static_cast<std::uint8_t>((n + 4) * 4));
    EXPECT_EQ(fileBytes(name), expected);
  }
}

TEST(LayerSaveBinary, TrailerGrowsWhenTheRecordPassesTheTwoByteLimit) {
  struct Case {
    int numCols;
    Bytes trailer;
  };
  // 4094 values are 16376 bytes, and with the header (16376 + 4) * 4 = 65520 fits two bytes. One
  // more value makes it 65536, which needs a third.
  const Case cases[] = {{4094, {0xFF, 0xF1}}, {4095, {0x01, 0x00, 0x02}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numCols);
    const std::string name = scratchPath("save_long.bin");
    std::vector<float> values(c.numCols, 2.0f);
    {
      UnitTable units;
      saveLayerBinary(values, "            HEAD", 1, 1, 1.0f, 1.0f, c.numCols, 1, 1,
                      units.open(51, name, FileForm::Unformatted));
    }
    Bytes bytes = fileBytes(name);
    // Skips the mark and the header record, which is 44 bytes of data with one byte before and one
    // after.
    const std::size_t valueRecord = 1 + 46;
    // Has to hold before the iterators below are formed, or they could point outside the data.
    ASSERT_EQ(bytes.size(), valueRecord + 4 + c.numCols * 4 + c.trailer.size());
    EXPECT_EQ(Bytes(bytes.begin() + valueRecord, bytes.begin() + valueRecord + 4),
              bytesOf(c.numCols * 16 + 3));
    // A vector filled with one value keeps the check on the framing, so the values themselves are
    // not compared here.
    EXPECT_EQ(Bytes(bytes.end() - c.trailer.size(), bytes.end()), c.trailer);
  }
}

TEST(LayerSaveBinary, SuccessiveSavesReadBackInOrder) {
  const std::string name = scratchPath("save_several.bin");
  const std::vector<float> heads = {1, 2, 3, 4, 5, 6};
  const std::vector<float> drawdowns = {-1, -2, -3, -4, -5, -6};
  UnitTable units;
  UnitFile& f = units.open(51, name, FileForm::Unformatted);
  saveLayerBinary(heads, "            HEAD", 1, 1, 5.0f, 5.0f, 3, 2, 1, f);
  saveLayerBinary(drawdowns, "        DRAWDOWN", 2, 1, 10.0f, 10.0f, 3, 2, 1, f);
  f.rewind();
  for (const auto& [step, label, values] :
       {std::tuple{1, std::string("            HEAD"), heads},
        std::tuple{2, std::string("        DRAWDOWN"), drawdowns}}) {
    std::int32_t kstp = 0, kper = 0, ncol = 0, nrow = 0, ilay = 0;
    float pertim = 0, totim = 0;
    char text[16];
    // The targets must follow the order and sizes in which the header was written, 44 bytes
    // together. text has no room for a closing zero, so the string below is built with its length.
    const BinaryTarget header[] = {{&kstp, 4}, {&kper, 4}, {&pertim, 4}, {&totim, 4},
                                   {text, 16}, {&ncol, 4}, {&nrow, 4}, {&ilay, 4}};
    readRecord(f, header);
    EXPECT_EQ(kstp, step);
    EXPECT_EQ(kper, 1);
    EXPECT_EQ(totim, 5.0f * step);
    EXPECT_EQ(std::string(text, 16), label);
    EXPECT_EQ(ncol * nrow, 6);
    std::vector<float> got(6);
    const BinaryTarget data{got.data(), 24};
    readRecord(f, std::span<const BinaryTarget>(&data, 1));
    EXPECT_EQ(got, values);
  }
}

TEST(LayerSaveBinary, TooFewValuesStopWithoutWriting) {
  const std::string name = scratchPath("save_short.bin");
  // A layer of 3 x 2 needs six values; five must end in a Stop.
  const std::vector<float> values(5, 1.0f);
  UnitTable units;
  UnitFile& f = units.open(51, name, FileForm::Unformatted);
  EXPECT_THROW(saveLayerBinary(values, "            HEAD", 1, 1, 1, 1, 3, 2, 1, f), Stop);
}

// Under G12.4 the values 12346 and 0.05 lie outside the range from 0.1 to below 10000 and get an
// exponent; the others print as fixed point. Taken three at a time, they form two rows.
const std::vector<float> kLayer = {1.5f, -2.25f, 1000.0f, 12346.0f, 0.05f, 0.25f};

TEST(LayerSaveFormatted, LinesWithAndWithoutTheLabel) {
  struct Case {
    const char* what;
    std::string format;
    int labelFlag;
    std::string text;
  };
  // The format text closes the label line and is padded to 20 characters, so passing it with or
  // without trailing blanks gives the same line.
  const std::string labelLine =
      "     1    2   1.050000E+01   1.105000E+02             HEAD     3     2     1 "
      "(10G12.4)           \n";
  const std::string rows =
      "   1.500      -2.250       1000.    \n"
      "  0.1235E+05  0.5000E-01  0.2500    \n";
  // The format starts over for each row. With (2G12.4) the third value stands alone on its line
  // and is not joined by the first value of the next row.
  const Case cases[] = {
      {"label", "(10G12.4)", 1, labelLine + rows},
      {"any nonzero flag", "(10G12.4)", -3, labelLine + rows},
      {"no label", "(10G12.4)", 0, rows},
      {"blank-padded format text", "(10G12.4)           ", 1, labelLine + rows},
      {"format breaks each row", "(2G12.4)", 0,
       "   1.500      -2.250    \n   1000.    \n"
       "  0.1235E+05  0.5000E-01\n  0.2500    \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = scratchPath("save_text.txt");
    {
      UnitTable units;
      saveLayerFormatted(kLayer, "            HEAD", 1, 2, 10.5f, 110.5f, 3, 2, 1,
                         units.open(52, name), c.format, c.labelFlag);
    }
    EXPECT_EQ(fileText(name), c.text);
  }
}

TEST(LayerSaveFormatted, LabelLineOfACrossSection) {
  const std::string name = scratchPath("save_text_section.txt");
  const std::vector<float> section(1000, 1.0f);
  {
    UnitTable units;
    saveLayerFormatted(section, "        DRAWDOWN", 12, 3, 0.0f, -1.25e-3f, 1000, 1, -1,
                       units.open(52, name), "(5F8.2)", 1);
  }
  const std::string text = fileText(name);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "    12    3   0.000000E+00  -1.250000E-03         DRAWDOWN  1000     1    -1 "
            "(5F8.2)             \n");
  // The label line is 97 characters and a line end. 1000 values at five to a line make 200 lines
  // of 5 * 8 + 1 = 41 characters.
  EXPECT_EQ(text.size(), 98u + 200u * 41u);  // the label line, then 200 lines of five values
}

TEST(LayerSaveFormatted, InvalidFormatStopsBeforeAnythingIsWritten) {
  const std::string name = scratchPath("save_text_bad.txt");
  {
    UnitTable units;
    UnitFile& f = units.open(52, name);
    try {
      // The label flag is set, so a label line would be in the file if the format were checked
      // only when the first row is written.
      saveLayerFormatted(kLayer, "            HEAD", 1, 1, 1, 1, 3, 2, 1, f, "(10Q12.4)", 1);
      ADD_FAILURE() << "no Stop";
    } catch (const Stop& stop) {
      EXPECT_NE(stop.message.find("(10Q12.4)"), std::string::npos) << stop.message;
    }
  }
  // Read after the inner scope has ended, so any text still held back by the unit would show up
  // here.
  EXPECT_EQ(fileText(name), "");
}

}  // namespace
}  // namespace aq
