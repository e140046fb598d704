/*
 * Checks Fortran-style layouts used in both directions: items turned into text, and lines of a
 * file turned into values. A layout text is compiled first, and the compiled form then steers the
 * conversion; the tests cover both stages and the errors of each. Output cases mostly compare a
 * finished string, while input cases write a small file, read it through unit 11 and often check
 * the line count to show how many lines were used up. Bad layouts give a LayoutError from
 * compileLayout itself, but a Stop from the calls that format or read with them.
 */
#include "io/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/scratch_files.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

// expected is the complete output in most tables, but for items of the wrong kind it is the part
// of the message that names the layout.
struct OutCase {
  const char* layout;
  std::vector<OutItem> items;
  const char* expected;
};

std::string format(const char* layout, const std::vector<OutItem>& items) {
  std::string out;
  formatItems(out, compileLayout(layout), items);
  return out;
}

// Spans over these arrays are passed as items, so the arrays must outlive the formatting. Under
// 1P,G10.3 the reals take both paths: 1 and 2.5 print as fixed point, 1e5 and 0 with an exponent.
const std::int32_t kRowValues[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const float kRowReals[4] = {1.0f, 2.5f, 1e5f, 0.0f};

// A number that does not fit its width turns into asterisks, but an optional leading zero is given
// up first: -0.25 in F3.1 becomes -.2, while 1.0 in E8.4 would still need the nine characters of
// .1000E+01. An exponent of three digits takes the place of the letter, as in 0.1000+121.
TEST(LayoutOutput, EditsNumbersAndTextField) {
  // In the E form the scale factor moves the point and corrects the exponent: 1234.5 is 0.1234E+04
  // plain, 1.2345E+03 with 1P and 12.345E+02 with 2P. In the F form it changes the printed value,
  // so 1.5 under 1P shows as 15.00. G10.3 takes the fixed form from 0.1 up to below 1000; 999.96
  // qualifies and then rounds to 1000., whereas 1000 itself goes to 0.100E+04. The scale factor
  // has no effect on the fixed form of G.
  const std::vector<OutCase> cases = {
      // integers
      {"(I5)", {42}, "   42\n"},
      {"(I3)", {1234}, "***\n"},
      {"(I3)", {-99}, "-99\n"},
      {"(I3)", {-100}, "***\n"},
      {"(I5.3)", {7}, "  007\n"},
      {"(SP,I4)", {5}, "  +5\n"},
      // fixed point, rounding half to even on the stored value
      {"(F4.0)", {0.5f}, "  0.\n"},
      {"(F4.0)", {1.5f}, "  2.\n"},
      {"(F6.2)", {-0.001f}, " -0.00\n"},
      {"(F3.1)", {-0.25f}, "-.2\n"},
      {"(F3.1)", {0.25f}, "0.2\n"},
      {"(F10.3)", {3.14159265f}, "     3.142\n"},
      {"(F7.1)", {1234567.0f}, "*******\n"},
      {"(F17.4)", {123456.789}, "      123456.7890\n"},
      {"(1PF8.2)", {1.5f}, "   15.00\n"},
      // exponent forms and the scale factor
      {"(E12.4)", {1234.56f}, "  0.1235E+04\n"},
      {"(E12.4)", {1234.5f}, "  0.1234E+04\n"},
      {"(1PE12.4)", {1234.5f}, "  1.2345E+03\n"},
      {"(-1PE12.4)", {1234.5f}, "  0.0123E+05\n"},
      {"(2PE12.4)", {1234.5f}, "  12.345E+02\n"},
      {"(E10.4)", {-1234.5f}, "-.1234E+04\n"},
      {"(E12.4)", {9.99996f}, "  0.1000E+02\n"},
      {"(E12.4)", {-0.0f}, " -0.0000E+00\n"},
      {"(E8.4)", {1.0f}, "********\n"},
      {"(E12.4)", {1e120}, "  0.1000+121\n"},
      {"(1PE12.4)", {1e-120}, "  1.0000-120\n"},
      {"(E12.4E3)", {1234.56f}, " 0.1235E+004\n"},
      {"(D12.4)", {1234.56f}, "  0.1235D+04\n"},
      {"(ES12.4)", {1234.56f}, "  1.2346E+03\n"},
      {"(1P,E17.4)", {9.99999e11}, "       1.0000E+12\n"},
      // the general form decides on the value before rounding
      {"(G10.3)", {999.96f}, " 1000.    \n"},
      {"(G10.3)", {999.4f}, "  999.    \n"},
      {"(G10.3)", {0.1f}, " 0.100    \n"},
      {"(G10.3)", {0.09999f}, " 0.100E+00\n"},
      {"(G10.3)", {1000.0f}, " 0.100E+04\n"},
      {"(G10.3)", {0.0f}, " 0.000E+00\n"},
      {"(G10.3)", {-0.0f}, "-0.000E+00\n"},
      {"(G12.4)", {9.99996f}, "  10.000    \n"},
      {"(1PG10.3)", {1000.0f}, " 1.000E+03\n"},
      {"(1PG10.3)", {10.0f}, "  10.0    \n"},
      {"(1PG10.3)", {0.05f}, " 5.000E-02\n"},
      {"(1P,G11.4)", {12345.6f}, " 1.2346E+04\n"},
      {"(1P,G11.4)", {0.0f}, " 0.0000E+00\n"},
      {"(G15.7)", {86400.0}, "   86400.00    \n"},
      // text
      {"(A3)", {"abcdef"}, "abc\n"},
      {"(A8)", {"abc"}, "     abc\n"},
      {"('[',A,']')", {"abc"}, "[abc]\n"},
      {"('[',A,']')", {""}, "[]\n"},
      {"('IT''S',A)", {"!"}, "IT'S!\n"},
      {"(3HABC,A)", {"D"}, "ABCD\n"},
  };
  for (const OutCase& c : cases) {
    EXPECT_EQ(format(c.layout, c.items), c.expected) << c.layout;
  }
}

// When items remain at the closing parenthesis, a new line starts and the layout is taken up again
// at its last inner group, or at its start if it has none. ('>',I2,2(I1)) with six items writes
// >1012, then 34, then 5. A scale factor set earlier stays in force, as the later lines of the 1P
// case show.
TEST(LayoutOutput, LinesGroupsAndTheEndOfTheItems) {
  // The colon before a slash keeps a row that just fits from being followed by an empty line: five
  // values give one line, twelve give rows of 5, 5 and 2. Tabs move within the line and overwrite:
  // after abc, TL2 goes back to column 2, so X replaces b.
  const std::vector<OutCase> cases = {
      {"(1X)", {}, " \n"},
      {"(A,2X)", {"x"}, "x  \n"},
      {"(1X/1X,'B')", {}, " \n B\n"},
      {"('A'//'B')", {}, "A\n\nB\n"},
      {"(I5/)", {1}, "    1\n\n"},
      {"('0',I2)", {7}, "0 7\n"},
      // output stops at the first data descriptor without an item, or at a colon
      {"(1X,'N=',I3,' END')", {}, " N=\n"},
      {"(I3,' after',I3,' end')", {5}, "  5 after\n"},
      {"(I3,:,' after')", {5}, "  5\n"},
      {"(1X,5(:,' (',I3,')'))", {1, 2}, "  (  1) (  2)\n"},
      // repeat counts and nested groups
      {"(1X,3('-'),2A)", {"ab", "cd"}, " ---abcd\n"},
      {"(2(I2,'|'),'END')", {1, 2}, " 1| 2|END\n"},
      {"(1X,2(I1,2(I1)))", {1, 2, 3, 4, 5, 6}, " 123456\n"},
      // the blanks of an X ahead of the descriptor that finds no item are written
      {"(I2,3X,I2)", {1}, " 1   \n"},
      // reversion: to the last group at the outer level, or to the start
      {"('>',I2,2(I1))", {10, 1, 2, 3, 4, 5}, ">1012\n34\n5\n"},
      {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5\n"},
      {"(1X,1P,2E10.2,(E10.2))",
       {1.0f, 2.0f, 3.0f, 4.0f, 5.0f},
       "   1.00E+00  2.00E+00  3.00E+00\n  4.00E+00\n  5.00E+00\n"},
      {"(1X,I3,1X,5(1X,I2),:/(5X,5(1X,I2)))",
       {7, std::span<const std::int32_t>(kRowValues, 12)},
       "   7   1  2  3  4  5\n       6  7  8  9 10\n      11 12 \n"},
      {"(1X,I3,1X,5(1X,I2),:/(5X,5(1X,I2)))",
       {7, std::span<const std::int32_t>(kRowValues, 5)},
       "   7   1  2  3  4  5\n"},
      {"(1X,I3,2X,1P,G10.3,2(1X,G10.3),:/(5X,3(1X,G10.3)))",
       {1, std::span<const float>(kRowReals, 4)},
       "   1    1.00       2.50      1.000E+05\n       0.000E+00 \n"},
      // tabs
      {"(A,T2,A)", {"abc", "X"}, "aXc\n"},
      {"(A,TL2,A,TR1,A)", {"abc", "X", "Y"}, "aXcY\n"},
  };
  for (const OutCase& c : cases) {
    EXPECT_EQ(format(c.layout, c.items), c.expected) << c.layout;
  }
}

TEST(LayoutOutput, ArraysOfDoublesAndEmptyArraysAreItems) {
  const double heads[3] = {1.5, -2.25, 100.0};
  std::string out;
  // The empty span supplies no item, so the three doubles still fill one line of 3F8.2.
  const OutItem items[] = {std::span<const float>(), std::span<const double>(heads, 3)};
  formatItems(out, compileLayout("(3F8.2)"), items);
  EXPECT_EQ(out, "    1.50   -2.25  100.00\n");
  EXPECT_EQ(formatLayout("(1X,'TOTAL',I4)", 12), " TOTAL  12\n");
  // formatMessage leaves off the line end that formatLayout adds.
  EXPECT_EQ(formatMessage("(1X,'NO ',A)", "CELLS"), " NO CELLS");
}

// The last layout has no descriptor that could take the item. Starting it over would never use the
// item up, so this has to stop as well.
TEST(LayoutOutput, ItemOfTheWrongKindStopsNamingTheLayout) {
  const std::vector<OutCase> cases = {
      {"(1X,I5)", {2.5f}, "(1X,I5)"},
      {"(F8.2)", {3}, "(F8.2)"},
      {"(G12.4)", {std::string_view("text")}, "(G12.4)"},
      {"(A)", {1}, "(A)"},
      {"('NO DATA DESCRIPTOR')", {1}, "('NO DATA DESCRIPTOR')"},
  };
  for (const OutCase& c : cases) {
    try {
      format(c.layout, c.items);
      ADD_FAILURE() << c.layout << " wrote an item of the wrong kind";
    } catch (const Stop& s) {
      EXPECT_NE(s.message.find(c.expected), std::string::npos) << s.message;
    }
  }
}

TEST(LayoutOutput, WritesLinesToAUnitAndStopsOnAnInvalidProgramLayout) {
  const std::string name = ::testing::TempDir() + "layout_output.lst";
  {
    // The inner scope ends the UnitTable before the file is read back.
    UnitTable units;
    UnitFile& f = units.open(6, name);
    writeLayout(f, "('1',33X,'TITLE'/1X,I3)", 5);
    writeLayout(f, "(1X)");
  }
  std::string text = testing::fileText(name);
  EXPECT_EQ(text, "1                                 TITLE\n   5\n \n");
  try {
    formatLayout("(1X,I5", 1);
    ADD_FAILURE() << "an unclosed layout was accepted";
  } catch (const Stop& s) {
    EXPECT_NE(s.message.find("(1X,I5"), std::string::npos) << s.message;
  }
}

TEST(LayoutCompile, RejectsTextsThatAreNotLayouts) {
  // Among the faults are missing parentheses, a missing width or decimal count, a zero or negative
  // repeat count, an exponent width of zero, an unclosed text, an empty place between commas, and
  // two descriptors with no comma between them.
  const char* const bad[] = {"(10G12.X)", "10F8.2", "(F8)", "(I5", "(I5)x", "(Q5)",
                             "(0I5)",     "(A0)",   "('abc)", "(I5,,I5)", "(FREE)", "(I)",
                             "(E12.4E0)", "(5)",    "(-2I5)", "(I5 I5)"};
  for (const char* text : bad) {
    EXPECT_THROW(compileLayout(text), LayoutError) << text;
  }
  // Forms without commas around slashes, colons and scale factors, blanks and lower case.
  const char* const good[] = {"(1PE12.4)", "(1P2E12.4)", "( 2 I5 )", "(2i5,/f8.2)", "()",
                              "(1X//,I3)", "(I3:I4)",    "(10F8.2)  "};
  for (const char* text : good) {
    EXPECT_NO_THROW(compileLayout(text)) << text;
  }
  // Equal addresses show that a text is compiled once and found again by its content, not by its
  // pointer. The result also has to outlive the temporary string.
  EXPECT_EQ(&compileLayout("(10F8.2)"), &compileLayout(std::string("(10F8.2)")));
}

class LayoutInput : public ::testing::Test {
 protected:
  UnitTable units;
  std::string name = ::testing::TempDir() + "layout_input.dat";

  // Rewrites the scratch file and opens it again on unit 11. Tests that call this in a loop use
  // only the newest reference and count on the line number starting afresh.
  UnitFile& fileWith(const std::string& text) {
    testing::writeFile(name, text);
    return units.open(11, name);
  }
};

TEST_F(LayoutInput, ConvertsRealFields) {
  struct Case {
    const char* layout;
    const char* line;
    float expected;
  };
  // Without a point in the field, the layout places it: 12345 in F8.2 is 123.45. A written point
  // overrules that. An exponent needs no letter, so 15-3 is 0.15 * 10^-3. Blanks are skipped, even
  // between digits. A scale factor of 1P divides by 10, giving 12.345, unless the field has an
  // exponent. 1e-50 is too small for a float and becomes 0 without a fault.
  const Case cases[] = {
      {"(F8.2)", "   12345", 123.45f},   {"(F8.2)", "  123.45", 123.45f},
      {"(F8.2)", "     1.5", 1.5f},      {"(F8.2)", " 1.5E3  ", 1500.0f},
      {"(F8.2)", "  1.5+3 ", 1500.0f},   {"(F8.2)", "  15-3  ", 0.00015f},
      {"(F8.2)", "1 2 3 4 ", 12.34f},    {"(F8.2)", "        ", 0.0f},
      {"(F8.2)", "", 0.0f},              {"(F8.2)", "  1.5D-2", 0.015f},
      {"(F8.2)", "   -1", -0.01f},       {"(F8.2)", " - 1 5", -0.15f},
      {"(E12.4)", "12345E2", 123.45f},   {"(G12.4)", "  -2.5e-1", -0.25f},
      {"(F10.0)", "12", 12.0f},          {"(2X,F4.1)", "xx12", 1.2f},
      {"(1P,F8.2)", "   12345", 12.345f}, {"(1P,F8.2)", "  1.5E3", 1500.0f},
      {"(F10.0)", "0.1", 0.1f},          {"(F8.0)", "1e-50", 0.0f},
  };
  for (const Case& c : cases) {
    // The added line end makes the empty case a blank line, which reads as 0, and not an end of
    // file.
    UnitFile& f = fileWith(std::string(c.line) + "\n");
    float v = -99.0f;
    readLayout(f, c.layout, v);
    EXPECT_EQ(v, c.expected) << c.layout << " [" << c.line << "]";
  }
}

TEST_F(LayoutInput, ConvertsIntegersTextAndDoubles) {
  UnitFile& f = fileWith(" 1 2    -7\n12rest of line\nxy\n0.1\n");
  int a = -1, b = -1, c = -1;
  readLayout(f, "(I5,I5,I3)", a, b, c);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(c, 0);  // the line is short: the field reads as blanks
  std::string rest, five;
  int n = 0;
  readLayout(f, "(I2,A)", n, rest);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(rest, "rest of line");
  readLayout(f, "(A5)", five);
  EXPECT_EQ(five, "xy   ");
  double d = 0;
  readLayout(f, "(F20.0)", d);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(f.lineNumber, 4);
}

TEST_F(LayoutInput, ArraysContinueOverLinesBySlashesAndReversion) {
  std::string text;
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 10; ++i) {
      char field[16];
      // Value number n is n + 0.25, which two decimals and a float both hold exactly, so the
      // comparison can be exact.
      std::snprintf(field, sizeof field, "%8.2f", line * 10 + i + 0.25);
      text += field;
    }
    text += "\n";
  }
  text += "   11   22\n";
  UnitFile& f = fileWith(text);
  std::vector<float> values(25, -1.0f);
  // Ten fields to a line and 25 values take three lines; the last five fields of the third are
  // passed over.
  readLayout(f, "(10F8.2)", std::span<float>(values));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(values[i], i + 0.25f) << i;
  EXPECT_EQ(f.lineNumber, 3);
  int first = 0, second = 0;
  f.rewind();
  std::string skipped;
  readLayout(f, "(A/A//2I5)", skipped, skipped, first, second);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 22);
  EXPECT_EQ(f.lineNumber, 4);
}

TEST_F(LayoutInput, ReversionOnInputGoesToTheLastOuterGroup) {
  UnitFile& f = fileWith("   1  9\n   2   3   4\n   5   6   7\n   8\n");
  std::vector<int> v(8, -1);
  readLayout(f, "(I4/(3I4))", std::span<int>(v));
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(f.lineNumber, 4);
}

TEST_F(LayoutInput, BlankModesAndScaleFactor) {
  UnitFile& f = fileWith(" 1 2 \n 1 2 \n   125\n");
  int a = 0, b = 0;
  float x = 0;
  readLayout(f, "(I5)", a);
  // BZ reads blanks as zeros, so " 1 2 " becomes 01020; by default they are skipped, which gives
  // 12.
  readLayout(f, "(BZ,I5)", b);
  // On input the value is divided by 10 to the scale factor, so -1P turns 125 into 1250.
  readLayout(f, "(-1P,F6.0)", x);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 1020);
  EXPECT_EQ(x, 1250.0f);
}

TEST_F(LayoutInput, ReadsFromALineAlreadyTaken) {
  UnitFile& f = fileWith("       3.5\n");
  int k = 0;
  float x = 0;
  // The text passed in serves as the first line; the slash moves on to the first line of the file.
  readLayoutFromLine("    42", f, "(I6/F10.0)", k, x);
  EXPECT_EQ(k, 42);
  EXPECT_EQ(x, 3.5f);
}

TEST_F(LayoutInput, BadFieldsAndTheEndOfTheFileStopTheRun) {
  // intoReals picks the type of both targets. It suits the layout except in the last two cases,
  // where the mismatch is the fault being tested.
  struct Case {
    const char* layout;
    const char* text;
    bool intoReals;
    std::vector<std::string> mentions;
  };
  // A bad field is quoted at its full width, so 1.2.3 at the end of a short line appears with
  // three blanks added. Text in quotes is refused in a layout used for input.
  const Case cases[] = {
      {"(2I5)", "    1  abc\n", false,
       {"LINE 1", "UNIT 11 (", "layout_input.dat", "\"  abc\"", "(2I5)"}},
      {"(2F8.2)", "1.2.3\n", true, {"LINE 1", "\"1.2.3   \"", "(2F8.2)"}},
      {"(2I12)", "99999999999\n", false, {"OUT OF RANGE", "(2I12)"}},
      {"(2F8.0)", "1e39\n", true, {"OUT OF RANGE"}},
      {"(I5/I5)", "    1\n", false, {" END OF FILE ON UNIT 11 (", "READING LINE 2"}},
      {"('X',I5)", "    1\n", false, {"('X',I5)"}},
      {"(2F8.2)", "    7\n", false, {"(2F8.2)", "INTEGER"}},
      {"(2I5)", "    7\n", true, {"(2I5)", "REAL"}},
  };
  for (const Case& c : cases) {
    UnitFile& f = fileWith(c.text);
    int a = 0, b = 0;
    float x = 0, y = 0;
    try {
      if (c.intoReals) {
        readLayout(f, c.layout, x, y);
      } else {
        readLayout(f, c.layout, a, b);
      }
      ADD_FAILURE() << c.layout << " read [" << c.text << "] without stopping";
    } catch (const Stop& s) {
      EXPECT_EQ(s.unit, kListing);
      for (const std::string& m : c.mentions) {
        EXPECT_NE(s.message.find(m), std::string::npos) << m << " not in: " << s.message;
      }
    }
  }
}

TEST_F(LayoutInput, UserFormatThatIsNotALayoutStopsNamingTheUnit) {
  UnitFile& f = fileWith("line\n");
  try {
    // A format that comes from the input gives a Stop that names its unit, and the blanks that pad
    // it are left out of the message.
    compileUserLayout("(10G12.X)           ", f);
    ADD_FAILURE() << "accepted";
  } catch (const Stop& s) {
    // rfind with position 0 tests that the message begins with this text.
    EXPECT_EQ(s.message.rfind(" INVALID FORMAT (10G12.X) READ FROM UNIT 11 (", 0), 0u) << s.message;
  }
  EXPECT_NO_THROW(compileUserLayout("(20F4.0)", f));
}

}  // namespace
}  // namespace aq
