/*
 * Runs the array printers against a scratch listing file and compares the text that lands there,
 * character for character, with blocks written out in full. The fixture gives each print a new
 * unit table and an emptied file, hands the unit to the test's callback, then flushes and reads
 * the file back with line-end blanks trimmed. Whole blocks come first, covering wrap, strip,
 * integer, cross-section and untitled shapes. Later tests reuse those blocks to check how codes
 * are chosen, then look at single rows and bare column headers.
 */
#include "io/array_print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/listing_text.h"
#include "io/units.h"

namespace aq {
namespace {

// Prints into a scratch file through a unit and hands back what was written.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override { name_ = testing::scratchPrefix("ap") + "listing"; }

  // Replacing units_ destroys the previous table before its file is removed and reopened, so one
  // test can print many times and each listing starts empty. The reference handed back belongs to
  // the current table, so use it before the next call of fresh().
  UnitFile& fresh() {
    units_ = std::make_unique<UnitTable>();
    std::remove(name_.c_str());
    return units_->open(6, name_);
  }

  std::string printed() {
    // The text is read back through the file system, not through the unit, so whatever the unit
    // still buffers has to be written out first.
    units_->at(6).flush();
    return testing::trimLines(testing::fileText(name_));
  }

  // The callback gets a newly emptied listing, so the result holds the output of this one call and
  // two results can be compared directly.
  template <class F>
  std::string print(F&& f) {
    UnitFile& out = fresh();
    f(out);
    return printed();
  }

  std::string name_;
  std::unique_ptr<UnitTable> units_;
};

// The expected blocks are shown without the blanks that end their lines.
const char* const kLabel = "            HEAD";

// Two rows of 25 columns: row + column/100, with one value too large and one too small for
// the fixed-point form.
std::vector<float> headLayer() {
  std::vector<float> v;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 25; ++j)
      v.push_back(static_cast<float>(i) + static_cast<float>(j) / 100.0f);
  }
  // Elements lie row after row, so index 14 is row 1, column 15 and index 49 is 25 + 24, row 2,
  // column 25. They replace 1.15 and 2.25 and are the two entries in the expected blocks that
  // carry an exponent.
  v[14] = 12345.0f;
  v[49] = 0.05f;
  return v;
}

// Code 12 puts ten values on a line, so 25 columns take lines of 10, 10 and 5, and the column
// header breaks in the same places. The row number stands on the first of a row's lines only.
// Values in fixed-point form leave four blanks where an exponent would stand, which keeps the
// columns aligned beside 1.2345E+04. The 1 in the first column is the Fortran carriage control for
// a new page.
const char* const kWrapCode12 = R"(1
              HEAD IN LAYER  1 AT END OF TIME STEP  2 IN STRESS PERIOD  3
  -----------------------------------------------------------------------

            1           2           3           4           5           6           7           8           9          10
           11          12          13          14          15          16          17          18          19          20
           21          22          23          24          25
 ........................................................................................................................
   1    1.010       1.020       1.030       1.040       1.050       1.060       1.070       1.080       1.090       1.100
        1.110       1.120       1.130       1.140      1.2345E+04   1.160       1.170       1.180       1.190       1.200
        1.210       1.220       1.230       1.240       1.250
   2    2.010       2.020       2.030       2.040       2.050       2.060       2.070       2.080       2.090       2.100
        2.110       2.120       2.130       2.140       2.150       2.160       2.170       2.180       2.190       2.200
        2.210       2.220       2.230       2.240      5.0000E-02
)";

// The same layer in strips of ten columns, each strip a page of its own.
const char* const kStripCode12 = R"(1
              HEAD IN LAYER  1 AT END OF TIME STEP  2 IN STRESS PERIOD  3
  -----------------------------------------------------------------------

            1           2           3           4           5           6           7           8           9          10
 ........................................................................................................................
   1    1.010       1.020       1.030       1.040       1.050       1.060       1.070       1.080       1.090       1.100
   2    2.010       2.020       2.030       2.040       2.050       2.060       2.070       2.080       2.090       2.100
1
              HEAD IN LAYER  1 AT END OF TIME STEP  2 IN STRESS PERIOD  3
  -----------------------------------------------------------------------

           11          12          13          14          15          16          17          18          19          20
 ........................................................................................................................
   1    1.110       1.120       1.130       1.140      1.2345E+04   1.160       1.170       1.180       1.190       1.200
   2    2.110       2.120       2.130       2.140       2.150       2.160       2.170       2.180       2.190       2.200
1
              HEAD IN LAYER  1 AT END OF TIME STEP  2 IN STRESS PERIOD  3
  -----------------------------------------------------------------------

           21          22          23          24          25
 ............................................................
   1    1.210       1.220       1.230       1.240       1.250
   2    2.210       2.220       2.230       2.240      5.0000E-02
)";

// An integer row of 35 columns with code 8 takes three lines: 15, 15 and 5 values.
const char* const kIntCode8 = R"(
         1    2    3    4    5    6    7    8    9   10   11   12   13   14   15
        16   17   18   19   20   21   22   23   24   25   26   27   28   29   30
        31   32   33   34   35
 ...............................................................................
   1   101  102   -7  104  105  106  107  108  109  110  111  112  113  114  115
       116  117  118  119  120  121  122  123  124  125  126  127  128  129  130
       131  132  133  134  135
   2   201  202  203  204  205  206  207  208  209  210  211  212  213  214  215
       216  217  218  219  220  221  222  223  224  225  226  227  228  229  230
       231  232  233  234  235
)";

// A layer of -1 turns the title into FOR CROSS SECTION. Code 3 puts 15 values on a line with one
// decimal, so the sixteenth column goes to a continuation line. Row 1 starts at 1 * 1.5 + 100 =
// 101.5 and row 2 ends at 16 * 1.5 + 200 = 224.0.
const char* const kCrossSectionCode3 = R"(1
              HEAD FOR CROSS SECTION AT END OF TIME STEP  4 IN STRESS PERIOD  5
  -----------------------------------------------------------------------------

           1       2       3       4       5       6       7       8       9      10      11      12      13      14      15
          16
 ...........................................................................................................................
   1    101.5   103.0   104.5   106.0   107.5   109.0   110.5   112.0   113.5   115.0   116.5   118.0   119.5   121.0   122.5
        124.0
   2    201.5   203.0   204.5   206.0   207.5   209.0   210.5   212.0   213.5   215.0   216.5   218.0   219.5   221.0   222.5
        224.0
)";

// With layer 0 there is neither a title nor a page mark, and the block opens with an empty line.
// Code 1 keeps three significant digits, so the decimals shift with size: 0.250, but 1.00. Eleven
// values fill a line and the twelfth wraps.
const char* const kUntitledCode1 = R"(
           1          2          3          4          5          6          7          8          9         10         11
          12
 .........................................................................................................................
   1   0.250      0.500      0.750       1.00       1.25       1.50       1.75       2.00       2.25       2.50       2.75
        3.00
)";

TEST_F(Printing, WholeBlocksOfEveryShape) {
  const std::vector<float> head = headLayer();
  // After the label come time step, stress period, columns, rows, layer and print code. Columns
  // stand before rows, so swapping 25 and 2 would print a different shape from the same 50 values.
  EXPECT_EQ(
      print([&](UnitFile& out) { printRealArrayWrap(out, head, kLabel, 2, 3, 25, 2, 1, 12); }),
      kWrapCode12);
  EXPECT_EQ(
      print([&](UnitFile& out) { printRealArrayStrip(out, head, kLabel, 2, 3, 25, 2, 1, 12); }),
      kStripCode12);

  std::vector<std::int32_t> ints;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 35; ++j) ints.push_back(i * 100 + j);
  }
  // Row 1, column 3 held 103; the negative value shows that a sign fits in the five-character
  // field without moving its neighbours.
  ints[2] = -7;
  EXPECT_EQ(print([&](UnitFile& out) { printIntArray(out, ints, 35, 2, 8); }), kIntCode8);

  std::vector<float> section;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 16; ++j)
      section.push_back(static_cast<float>(j) * 1.5f + static_cast<float>(i) * 100.0f);
  }
  // Sixteen columns are one more than a code 3 line holds, the smallest count that forces a
  // continuation line.
  EXPECT_EQ(
      print([&](UnitFile& out) { printRealArrayWrap(out, section, kLabel, 4, 5, 16, 2, -1, 3); }),
      kCrossSectionCode3);

  std::vector<float> row;
  for (int j = 1; j <= 12; ++j) row.push_back(static_cast<float>(j) * 0.25f);
  EXPECT_EQ(print([&](UnitFile& out) { printRealArrayWrap(out, row, kLabel, 1, 1, 12, 1, 0, 1); }),
            kUntitledCode1);
}

TEST_F(Printing, UserCodeChoosesTheShape) {
  const std::vector<float> head = headLayer();
  auto wrap = [&](int code) {
    return print(
        [&](UnitFile& out) { printRealArrayWrap(out, head, kLabel, 2, 3, 25, 2, 1, code); });
  };
  auto choose = [&](int code) {
    return print([&](UnitFile& out) { printRealArray(out, head, kLabel, 2, 3, 25, 2, 1, code); });
  };
  // The sign of the code picks the shape and its size picks the format: -12 gives strips and 12
  // gives wrapped rows, both in the format of code 12.
  EXPECT_EQ(choose(-12), kStripCode12);
  EXPECT_EQ(choose(12), kWrapCode12);
  // A code of 0 prints in the wrap form with code 0, which is code 12.
  EXPECT_EQ(choose(0), kWrapCode12);
  // Called directly, the wrap printer falls back to code 12 for codes outside its range. That
  // includes -5, since the sign is given its meaning by printRealArray and not here.
  for (int code : {0, 19, -5, 100}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(wrap(code), kWrapCode12);
  }
  const std::vector<std::int32_t> ints = {1, -2, 30, 400, 5000, 60000};
  const std::string code6 = print([&](UnitFile& out) { printIntArray(out, ints, 3, 2, 6); });
  // Code 6 is pinned to a literal row of twelve-character fields before it serves as the reference
  // below. Without this check, the fallback loop would pass even if the format itself had changed,
  // because both sides would change together.
  EXPECT_NE(code6.find("   1            1          -2          30\n"), std::string::npos) << code6;
  for (int code : {0, 10, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(print([&](UnitFile& out) { printIntArray(out, ints, 3, 2, code); }), code6);
  }
}

// The number of values is also the number of columns, so the length of a case decides whether its
// row wraps.
struct RowCase {
  int code;
  std::vector<float> values;
  const char* expected;  // the row lines that follow the column header
};

// One row of each kind of real code, in the wrap form: the value format, and where a row
// breaks onto its continuation lines.
TEST_F(Printing, RealCodesLayOutTheirRows) {
  // Sixteen, twenty-one and ten values are each one more than a line of codes 4, 7 and 2 holds, so
  // the last value must wrap. Eleven values exactly fill a line of code 1 and must not.
  std::vector<float> sixteen;
  for (int j = 1; j <= 16; ++j) sixteen.push_back(static_cast<float>(j) + 0.25f);
  std::vector<float> twentyOne(21, -1.5f);
  std::vector<float> eleven(11, 3.14159f);
  std::vector<float> ten(10, 123.456f);
  // Codes 11 and 18 have no room for a digit before the point, so a value that needs one fills its
  // field with stars. Under code 18, 0.999999 rounds at five decimals to 1.00000, seven characters
  // for a field of six.
  const std::vector<RowCase> cases = {
      {1, eleven,
       "   1    3.14       3.14       3.14       3.14       3.14       3.14       3.14       3.14"
       "       3.14       3.14       3.14\n"},
      {2, ten,
       "   1    123.456       123.456       123.456       123.456       123.456       123.456"
       "       123.456       123.456       123.456\n"
       "        123.456\n"},
      {4, sixteen,
       "   1     1.25    2.25    3.25    4.25    5.25    6.25    7.25    8.25    9.25   10.25"
       "   11.25   12.25   13.25   14.25   15.25\n"
       "        16.25\n"},
      {6, {0.5f, -0.25f}, "   1   0.5000 -0.2500\n"},
      {7, twentyOne,
       "   1    -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2.   -2."
       "   -2.   -2.   -2.   -2.   -2.   -2.\n"
       "        -2.\n"},
      {11, {0.12345f, 12.0f}, "   1  .1235 *****\n"},
      {18, {0.5f, 0.999999f}, "   1  .50000 ******\n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.code);
    const int cols = static_cast<int>(c.values.size());
    const std::string block = print([&](UnitFile& out) {
      // Layer 0 leaves out the title, so nothing but the column header comes before the row lines.
      printRealArrayWrap(out, c.values, kLabel, 1, 1, cols, 1, 0, c.code);
    });
    // The first point that ends a line closes the dotted rule under the header. It has to be the
    // first match, since rows of code 7 end in a point as well.
    const std::size_t dots = block.find(".\n");
    // Stops the test here because npos + 2 wraps round to 1, and substr would then compare a
    // meaningless piece of the block.
    ASSERT_NE(dots, std::string::npos) << block;
    EXPECT_EQ(block.substr(dots + 2), c.expected);
  }
}

struct HeaderCase {
  const char* name;
  // The dotted rule is lead + columns * width long, up to 130. Columns 98 to 102 in two-character
  // fields after a lead of 4 give 4 + 5 * 2 = 14 dots.
  int first, last, lead, perLine, width;
  const char* expected;
};

TEST_F(Printing, ColumnHeaders) {
  // In the first case numbers are right-aligned in their fields and a longer one overwrites the
  // end of its left neighbour. The 1 of 100 lands on the second 9 of 99, and so on, which gives
  // 9891010102. In the case wider than a line, 4 + 50 * 3 = 154 passes the 130 limit and the
  // numbers are dropped.
  const std::vector<HeaderCase> cases = {
      // Three-digit numbers in two-character fields run into their neighbours, as drawn.
      {"hundreds in narrow fields", 98, 102, 4, 60, 2, "\n     9891010102\n ..............\n"},
      {"a strip that starts past column 1", 11, 13, 3, 15, 8,
       "\n          11      12      13\n ...........................\n"},
      // Too wide for a line: only the dots, cut at 130.
      {"wider than a line", 1, 50, 4, 50, 3,
       "\n "
       "......................................................................................"
       "............................................\n"},
      // From 1000 on a number is drawn whole where its field leaves room for a blank before
      // it, else by its last three digits.
      {"thousands in wide fields", 999, 1001, 0, 10, 12,
       "\n          999        1000        1001\n ....................................\n"},
      {"thousands in five-character fields", 9999, 10001, 4, 15, 5,
       "\n      9999 0000 0001\n ...................\n"},
      {"thousands in narrow fields", 999, 1001, 4, 30, 4,
       "\n      999 000 001\n ................\n"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(print([&](UnitFile& out) {
                printColumnHeader(out, c.first, c.last, c.lead, c.perLine, c.width);
              }),
              c.expected);
  }
}

}  // namespace
}  // namespace aq
