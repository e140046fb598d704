/*
 * Prints arrays as tables driven by a print code. The code, brought into range by realCode or
 * intCode, selects an entry of kRealCodes or kIntCodes, which holds both the row layout and the
 * geometry of the column header, so the two must be kept in step. The layouts are compiled
 * together once and shared by later calls. A real array gets a title, a header from
 * printColumnHeader and its rows through writeRow, once in the wrap form and once per strip in the
 * strip form; integer arrays have no title and no strips.
 */
#include "io/array_print.h"

#include <algorithm>
#include <array>
#include <vector>

#include "io/layout.h"

namespace aq {

namespace {

// Also the repeat count in the "(1X,130A1)" header layout and the size of the line buffer in
// printColumnHeader; change them together.
constexpr int kHeaderWidth = 130;

// One print code: the row layouts, values per line, and the column header's lead and width.
struct PrintCode {
  const char* strip;  // one line per row of a strip
  const char* wrap;   // a whole row, continuing on further lines
  // perLine must equal the number of values the layout puts on a line, and width the value field
  // plus its leading blank: F7.1 after 1X gives 8. Otherwise the column numbers drift away from
  // the values.
  int perLine, lead, width;
};

// Code n is entry n - 1, so the order is part of the input format. In the wrap layouts the colon
// ends output once the values run out, which avoids an empty continuation line after an exactly
// full one; for longer rows the last group repeats, its 5X indenting each further line past the
// row number.
constexpr std::array<PrintCode, 18> kRealCodes{{
    {"(1X,I3,2X,1P,G10.3,10(1X,G10.3))", "(1X,I3,2X,1P,G10.3,10(1X,G10.3),:/(5X,11(1X,G10.3)))", 11,
     0, 11},
    {"(1X,I3,2X,1P,G13.6,8(1X,G13.6))", "(1X,I3,2X,1P,G13.6,8(1X,G13.6),:/(5X,9(1X,G13.6)))", 9, 0,
     14},
    {"(1X,I3,1X,15(1X,F7.1))", "(1X,I3,1X,15(1X,F7.1),:/(5X,15(1X,F7.1)))", 15, 3, 8},
    {"(1X,I3,1X,15(1X,F7.2))", "(1X,I3,1X,15(1X,F7.2),:/(5X,15(1X,F7.2)))", 15, 3, 8},
    {"(1X,I3,1X,15(1X,F7.3))", "(1X,I3,1X,15(1X,F7.3),:/(5X,15(1X,F7.3)))", 15, 3, 8},
    {"(1X,I3,1X,15(1X,F7.4))", "(1X,I3,1X,15(1X,F7.4),:/(5X,15(1X,F7.4)))", 15, 3, 8},
    {"(1X,I3,1X,20(1X,F5.0))", "(1X,I3,1X,20(1X,F5.0),:/(5X,20(1X,F5.0)))", 20, 3, 6},
    {"(1X,I3,1X,20(1X,F5.1))", "(1X,I3,1X,20(1X,F5.1),:/(5X,20(1X,F5.1)))", 20, 3, 6},
    {"(1X,I3,1X,20(1X,F5.2))", "(1X,I3,1X,20(1X,F5.2),:/(5X,20(1X,F5.2)))", 20, 3, 6},
    {"(1X,I3,1X,20(1X,F5.3))", "(1X,I3,1X,20(1X,F5.3),:/(5X,20(1X,F5.3)))", 20, 3, 6},
    {"(1X,I3,1X,20(1X,F5.4))", "(1X,I3,1X,20(1X,F5.4),:/(5X,20(1X,F5.4)))", 20, 3, 6},
    {"(1X,I3,2X,1P,G11.4,9(1X,G11.4))", "(1X,I3,2X,1P,G11.4,9(1X,G11.4),:/(5X,10(1X,G11.4)))", 10,
     0, 12},
    {"(1X,I3,1X,10(1X,F6.0))", "(1X,I3,1X,10(1X,F6.0),:/(5X,10(1X,F6.0)))", 10, 3, 7},
    {"(1X,I3,1X,10(1X,F6.1))", "(1X,I3,1X,10(1X,F6.1),:/(5X,10(1X,F6.1)))", 10, 3, 7},
    {"(1X,I3,1X,10(1X,F6.2))", "(1X,I3,1X,10(1X,F6.2),:/(5X,10(1X,F6.2)))", 10, 3, 7},
    {"(1X,I3,1X,10(1X,F6.3))", "(1X,I3,1X,10(1X,F6.3),:/(5X,10(1X,F6.3)))", 10, 3, 7},
    {"(1X,I3,1X,10(1X,F6.4))", "(1X,I3,1X,10(1X,F6.4),:/(5X,10(1X,F6.4)))", 10, 3, 7},
    {"(1X,I3,1X,10(1X,F6.5))", "(1X,I3,1X,10(1X,F6.5),:/(5X,10(1X,F6.5)))", 10, 3, 7},
}};

// There is no strip layout, as integers print only in the wrap form. The widest header of both
// tables comes from code 4 here, 25 * 5 + 4 = 129, which still fits in 130 characters.
constexpr std::array<PrintCode, 9> kIntCodes{{
    {nullptr, "(1X,I3,1X,60(1X,I1),:/(5X,60(1X,I1)))", 60, 4, 2},
    {nullptr, "(1X,I3,1X,40(1X,I2),:/(5X,40(1X,I2)))", 40, 4, 3},
    {nullptr, "(1X,I3,1X,30(1X,I3),:/(5X,30(1X,I3)))", 30, 4, 4},
    {nullptr, "(1X,I3,1X,25(1X,I4),:/(5X,25(1X,I4)))", 25, 4, 5},
    {nullptr, "(1X,I3,1X,20(1X,I5),:/(5X,20(1X,I5)))", 20, 4, 6},
    {nullptr, "(1X,I3,1X,10(1X,I11),:/(5X,10(1X,I11)))", 10, 4, 12},
    {nullptr, "(1X,I3,1X,25(1X,I2),:/(5X,25(1X,I2)))", 25, 4, 3},
    {nullptr, "(1X,I3,1X,15(1X,I4),:/(5X,15(1X,I4)))", 15, 4, 5},
    {nullptr, "(1X,I3,1X,10(1X,I6),:/(5X,10(1X,I6)))", 10, 4, 7},
}};

// Keeps the table index in range: 0, 19 and negative codes become 12. A caller with a negative
// strip code must therefore change its sign first.
int realCode(int code) { return code >= 1 && code <= 18 ? code : 12; }
// The fallback, code 6, uses I11, wide enough for any 32-bit integer with its sign.
int intCode(int code) { return code >= 1 && code <= 9 ? code : 6; }

// The row layouts, compiled on first use and kept for the run.
struct CompiledCodes {
  // Holds addresses only; the layouts returned by compileProgramLayout must stay alive as long as
  // this struct.
  std::array<const Layout*, 18> realStrip{}, realWrap{};
  std::array<const Layout*, 9> intWrap{};
  const Layout* headerLine = nullptr;
};

// The static local is built by the first call, which compiles every layout of both tables; later
// calls just return it.
const CompiledCodes& compiled() {
  static const CompiledCodes codes = [] {
    CompiledCodes c;
    for (std::size_t i = 0; i < kRealCodes.size(); ++i) {
      c.realStrip[i] = &compileProgramLayout(kRealCodes[i].strip);
      c.realWrap[i] = &compileProgramLayout(kRealCodes[i].wrap);
    }
    for (std::size_t i = 0; i < kIntCodes.size(); ++i) {
      c.intWrap[i] = &compileProgramLayout(kIntCodes[i].wrap);
    }
    c.headerLine = &compileProgramLayout("(1X,130A1)");
    return c;
  }();
  return codes;
}

// Writes the first `count` characters of a header line, one A1 item each.
void writeHeaderLine(UnitFile& out, const char* chars, int count) {
  // Each character needs its own item because A1 prints a single character per item. The items are
  // views into chars, which must stay unchanged until writeItems returns.
  std::vector<OutItem> line;
  line.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) line.emplace_back(std::string_view(chars + i, 1));
  writeItems(out, *compiled().headerLine, line);
}

// Expects a column number of 0 or more; 0 counts as one digit.
int digitCount(int c) {
  int n = 1;
  while (c >= 10) {
    c /= 10;
    ++n;
  }
  return n;
}

// Draws column number c with its last digit at 1-based position p. Numbers up to 999 are drawn
// whole in any field. Larger ones are drawn with as many of their last digits as the field
// holds with a blank before them (width - 1), but never fewer than three: a wide field shows
// 1000 or 12345 whole, a four-character field shows 1234 as 234, as the hundreds are drawn, so
// the header keeps the spacing of its columns.
void drawColumnNumber(char* line, int p, int c, int width) {
  const int shown = std::min(digitCount(c), std::max(3, width - 1));
  // Works backwards from the last digit. For 1234 in a field of 4, shown is 3, so 4, 3 and 2 go to
  // p, p - 1 and p - 2. The test on p - k stops before the start of the line, and the extra - 1
  // turns the 1-based position into an index.
  for (int k = 0; k < shown && p - k >= 1; ++k, c /= 10)
    line[p - k - 1] = static_cast<char>('0' + c % 10);
}

// The '1' in the first column is the Fortran carriage control for a new page.
void writeTitle(UnitFile& out, std::string_view label, int stepIndex, int periodIndex, int layer) {
  if (layer > 0) {
    writeLayout(out,
                "('1'/2X,A,' IN LAYER',I3,' AT END OF TIME STEP',I3,' IN STRESS PERIOD',I3/2X,"
                "71('-'))",
                label, layer, stepIndex, periodIndex);
  } else if (layer < 0) {
    writeLayout(out,
                "('1'/2X,A,' FOR CROSS SECTION AT END OF TIME STEP',I3,' IN STRESS PERIOD',I3/"
                "2X,77('-'))",
                label, stepIndex, periodIndex);
  }
}

// One row (or the part of a row in a strip), the row number first.
template <class T>
void writeRow(UnitFile& out, const Layout& layout, int row, std::span<const T> values) {
  // The row number is one item and the whole span another, so the number is printed once and the
  // layout alone decides where the values break into lines.
  const OutItem items[2] = {OutItem(row), OutItem(values)};
  writeItems(out, layout, items);
}

// Rows and columns are 1-based and lastCol is included. With 10 columns, row 2 from column 3
// starts at index 1 * 10 + 2 = 12. The values must cover the whole table, since the range is not
// checked here.
template <class T>
std::span<const T> rowValues(std::span<const T> values, int numCols, int row, int firstCol,
                             int lastCol) {
  const std::size_t start = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(numCols) +
                            static_cast<std::size_t>(firstCol - 1);
  return values.subspan(start, static_cast<std::size_t>(lastCol - firstCol + 1));
}

}  // namespace

void printColumnHeader(UnitFile& out, int firstCol, int lastCol, int lead, int perLine, int width) {
  writeLayout(out, "(1X)");
  const int columns = std::max(0, lastCol - firstCol + 1);
  // The first line is the widest: with 25 columns, 10 per line, width 12 and no lead, n is 10 and
  // total 120.
  const int n = std::min(columns, perLine);
  const int total = n * width + lead;
  char line[kHeaderWidth];
  // Besides deciding whether numbers are shown, this keeps the drawing inside the buffer, because
  // p never passes total.
  if (total <= kHeaderWidth && columns > 0) {
    // The inner loop is what advances c, so perLine must be at least 1 for this loop to end.
    for (int c = firstCol; c <= lastCol;) {
      // The buffer is reused, so digits of the previous line must be cleared.
      std::fill(line, line + kHeaderWidth, ' ');
      int p = lead;
      for (int k = 0; k < perLine && c <= lastCol; ++k, ++c) {
        // Moved before drawing, because a number ends at the right edge of its field: with lead 3
        // and width 8 the first two end at 11 and 19.
        p += width;
        drawColumnNumber(line, p, c, width);
      }
      // Writes only up to the last number, so a short final line has no trailing blanks.
      writeHeaderLine(out, line, p);
    }
  }
  std::fill(line, line + kHeaderWidth, '.');
  // The dots are as long as the widest number line, cut at 130 when the numbers were left out for
  // lack of room.
  writeHeaderLine(out, line, std::min(total, kHeaderWidth));
}

// One title and one header serve the whole table. With 25 columns and code 12 the header takes
// three lines, and each row likewise breaks into 10, 10 and 5 values.
void printRealArrayWrap(UnitFile& out, std::span<const float> values, std::string_view label,
                        int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                        int printCode) {
  const int code = realCode(printCode);
  const PrintCode& pc = kRealCodes[static_cast<std::size_t>(code - 1)];
  const Layout& layout = *compiled().realWrap[static_cast<std::size_t>(code - 1)];
  writeTitle(out, label, stepIndex, periodIndex, layer);
  printColumnHeader(out, 1, numCols, pc.lead, pc.perLine, pc.width);
  for (int row = 1; row <= numRows; ++row) {
    writeRow(out, layout, row, rowValues(values, numCols, row, 1, numCols));
  }
}

void printRealArrayStrip(UnitFile& out, std::span<const float> values, std::string_view label,
                         int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                         int printCode) {
  const int code = realCode(printCode);
  const PrintCode& pc = kRealCodes[static_cast<std::size_t>(code - 1)];
  const Layout& layout = *compiled().realStrip[static_cast<std::size_t>(code - 1)];
  // With 25 columns and code 12 the strips are columns 1-10, 11-20 and 21-25. Each repeats the
  // title, the header and all row numbers, so it can be read by itself.
  for (int first = 1; first <= numCols; first += pc.perLine) {
    // The last strip may be narrower; without the limit rowValues would run into the next row.
    const int last = std::min(first + pc.perLine - 1, numCols);
    writeTitle(out, label, stepIndex, periodIndex, layer);
    printColumnHeader(out, first, last, pc.lead, pc.perLine, pc.width);
    for (int row = 1; row <= numRows; ++row) {
      writeRow(out, layout, row, rowValues(values, numCols, row, first, last));
    }
  }
}

void printRealArray(UnitFile& out, std::span<const float> values, std::string_view label,
                    int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                    int printCode) {
  if (printCode < 0) {
    // The sign only chooses the shape and is removed here: -5 prints strips with F7.3, the format
    // of code 5. Code 0 takes the other branch and prints as 12.
    printRealArrayStrip(out, values, label, stepIndex, periodIndex, numCols, numRows, layer,
                        -printCode);
  } else {
    printRealArrayWrap(out, values, label, stepIndex, periodIndex, numCols, numRows, layer,
                       printCode);
  }
}

void printIntArray(UnitFile& out, std::span<const std::int32_t> values, int numCols, int numRows,
                   int printCode) {
  // The sign has no meaning for integer arrays: a negative code is out of range and prints as 6.
  const int code = intCode(printCode);
  const PrintCode& pc = kIntCodes[static_cast<std::size_t>(code - 1)];
  const Layout& layout = *compiled().intWrap[static_cast<std::size_t>(code - 1)];
  printColumnHeader(out, 1, numCols, pc.lead, pc.perLine, pc.width);
  for (int row = 1; row <= numRows; ++row) {
    writeRow(out, layout, row, rowValues(values, numCols, row, 1, numCols));
  }
}

}  // namespace aq
