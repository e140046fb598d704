/*
 * Checks the word reader that takes one word at a time from an 80-character input line. The
 * caller's column carries the state: parseWord searches from it, sets start and end to the word
 * found, and moves column on so that the next call continues behind that word. The line itself is
 * also changed, since it is padded to full length, its last position is blanked or used as an
 * error flag, and words can be folded to upper case. The tests therefore hand over a copy whenever
 * they need the original text again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/stop.h"
#include "io/words.h"

namespace aq {
namespace {

struct Word {
  std::string text;
  // Positions count from 1 and end is inclusive. In the cases below columnAfter is end + 2,
  // because the blank, comma or closing quote behind the word is passed as well: LIST in 3 to 6
  // leaves column 8.
  int start, end, columnAfter;
};

// Takes every word of the line, as the name-file and option readers do.
std::vector<Word> allWords(std::string line, int convert = kWordAsIs) {
  std::vector<Word> words;
  int column = 1, start = 0, end = 0, iv = 0;
  float rv = 0;
  for (;;) {
    parseWord(line, column, start, end, convert, iv, rv, 0, 5);
    // A start at the line end is the sign that no word was found. An empty quoted word gives the
    // same sign, so a line holding '' would be cut short here.
    if (start == kLineLength) break;
    words.push_back({std::string(wordText(line, start, end)), start, end, column});
  }
  return words;
}

TEST(ParseWord, SplitsLinesIntoWords) {
  const std::string last79 = std::string(78, ' ') + "Q" + "Z";  // Q in 79, Z in 80
  struct Case {
    std::string line;
    std::vector<Word> words;
  } cases[] = {
      {"  LIST,6 ,'my file'", {{"LIST", 3, 6, 8}, {"6", 8, 8, 10}, {"my file", 12, 18, 20}}},
      {"a  b,,c", {{"a", 1, 1, 3}, {"b", 4, 4, 6}, {"c", 7, 7, 9}}},
      // position 80 is blanked before the search, so Z is never seen
      {last79, {{"Q", 79, 79, 81}}},
      {std::string(79, 'x') + "yyy", {{std::string(79, 'x'), 1, 79, 81}}},
      // an unclosed quote runs to position 79
      {"NAME 'open ended", {{"NAME", 1, 4, 6}, {"open ended" + std::string(63, ' '), 7, 79, 81}}},
      // a quoted word may hold commas and keeps its case
      {"'a,b' C", {{"a,b", 2, 4, 6}, {"C", 7, 7, 9}}},
      {"", {}},
      {"  ,  , ", {}},
  };
  for (const Case& c : cases) {
    std::vector<Word> got = allWords(c.line);
    // The sizes must agree before the loop, which indexes both lists by the same n.
    ASSERT_EQ(got.size(), c.words.size()) << "line: " << c.line;
    for (std::size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].text, c.words[n].text) << "line: " << c.line;
      EXPECT_EQ(got[n].start, c.words[n].start) << "line: " << c.line;
      EXPECT_EQ(got[n].end, c.words[n].end) << "line: " << c.line;
      EXPECT_EQ(got[n].columnAfter, c.words[n].columnAfter) << "line: " << c.line;
    }
  }
}

TEST(ParseWord, NoWordLeavesPositionsAtTheLineEnd) {
  struct Case {
    std::string line;
    int column, columnAfter;
  } cases[] = {
      {"ABC", 0, 0},        // before the line: column untouched
      {"ABC", 80, 80},      // the last position is never searched
      {"ABC   ", 4, 80},    // only blanks remain
      {"X '' Y", 3, 5},     // two adjacent quotes make an empty word
      {std::string(78, ' ') + "'", 79, 81},  // a quote in position 79
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    // start and end begin at 1 so that the checks can tell positions set by the call from
    // positions it left alone.
    int column = c.column, start = 1, end = 1, iv = 0;
    float rv = 0;
    parseWord(line, column, start, end, kWordAsIs, iv, rv, 0, 5);
    EXPECT_EQ(start, kLineLength) << c.line;
    EXPECT_EQ(end, kLineLength) << c.line;
    EXPECT_EQ(column, c.columnAfter) << c.line;
    // The text must be empty although start equals end, which elsewhere marks a word of one
    // character.
    EXPECT_EQ(wordText(line, start, end), "") << c.line;
  }
}

TEST(ParseWord, FoldsOnlyTheWordToUpperCase) {
  std::string line = "list, 'my File' bas";
  int column = 1, start, end, iv;
  float rv;
  parseWord(line, column, start, end, kWordUpper, iv, rv, 0, 5);
  parseWord(line, column, start, end, kWordUpper, iv, rv, 0, 5);
  // Only the two words that were taken are folded; bas has not been reached and stays in lower
  // case.
  EXPECT_EQ(line.substr(0, 20), "LIST, 'MY FILE' bas ");
  EXPECT_EQ(line.size(), static_cast<std::size_t>(kLineLength));
  // Trailing blanks in the compared text do not count, but a shorter or longer word is no match.
  EXPECT_TRUE(wordIs(line, start, end, "MY FILE   "));
  EXPECT_FALSE(wordIs(line, start, end, "MY FIL"));
  EXPECT_FALSE(wordIs(line, start, end, "MY FILE X"));
}

TEST(ParseWord, ConvertsNumbers) {
  // The value is a double so that one table can hold both the full int range and the reals. Words
  // of up to 20 characters convert and 21 are refused, even if the extra ones are only leading
  // zeros. An empty word or an empty line converts to 0 without an error.
  struct Case {
    std::string line;
    int convert;
    bool ok;
    double value;
  } cases[] = {
      {"15", kWordReal, true, 15.0},
      {"-7", kWordInteger, true, -7},
      {"+42", kWordInteger, true, 42},
      {"2147483647", kWordInteger, true, 2147483647.0},
      {"-2147483648", kWordInteger, true, -2147483648.0},
      {"2147483648", kWordInteger, false, 0},
      {"1.5", kWordInteger, false, 0},
      {"1E3", kWordInteger, false, 0},
      {"12a", kWordInteger, false, 0},
      {"-", kWordInteger, false, 0},
      {"1.5", kWordReal, true, 1.5},
      {"+.5", kWordReal, true, 0.5},
      {"5.", kWordReal, true, 5.0},
      {"-2.5E-2", kWordReal, true, -0.025},
      {"1e3", kWordReal, true, 1000.0},
      {"2.5D1", kWordReal, true, 25.0},
      {"1.5E", kWordReal, false, 0},
      {"abc", kWordReal, false, 0},
      {"INF", kWordReal, false, 0},
      {"NAN", kWordReal, false, 0},
      {".", kWordReal, false, 0},
      {"1.5.2", kWordReal, false, 0},
      {"1E39", kWordReal, false, 0},
      {"'  12 '", kWordInteger, true, 12},
      {"'1 2'", kWordInteger, false, 0},
      {"''", kWordInteger, true, 0},
      {"", kWordReal, true, 0},
      {"12345678901234567.50", kWordReal, true, 12345678901234567.5},  // 20 characters
      {"000000000000000000015", kWordInteger, false, 0},               // 21 characters
      {"0000000000000000001.5", kWordReal, false, 0},                  // 21 characters
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    // Both results start at -99, a value no case expects, so a store into the result of the other
    // type shows up.
    int column = 1, start, end, iv = -99;
    float rv = -99.0f;
    if (!c.ok) {
      EXPECT_THROW(parseWord(line, column, start, end, c.convert, iv, rv, 0, 5), Stop) << c.line;
      continue;
    }
    EXPECT_NO_THROW(parseWord(line, column, start, end, c.convert, iv, rv, 0, 5)) << c.line;
    if (c.convert == kWordInteger) {
      EXPECT_EQ(iv, static_cast<int>(c.value)) << c.line;
      EXPECT_EQ(rv, -99.0f) << c.line;
    } else {
      // The comparison is exact: the word must give the same float as the double literal rounded
      // to single precision.
      EXPECT_EQ(rv, static_cast<float>(c.value)) << c.line;
      EXPECT_EQ(iv, -99) << c.line;
    }
  }
}

TEST(ParseWord, IntegerAfterTheLastWordIsZero) {
  std::string line = "DIS 12";
  int column = 1, start, end, iv = 0;
  float rv = 0;
  parseWord(line, column, start, end, kWordUpper, iv, rv, 6, 5);
  parseWord(line, column, start, end, kWordInteger, iv, rv, 6, 5);
  EXPECT_EQ(iv, 12);
  // With 77 in place, the 0 below can only come from the call that finds no word behind 12.
  iv = 77;
  parseWord(line, column, start, end, kWordInteger, iv, rv, 6, 5);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(line[kLineLength - 1], ' ');
}

TEST(ParseWord, ConversionErrorMessage) {
  const std::string padded = std::string(" 3 1.5 x") + std::string(72, ' ');
  struct Case {
    int convert, errorUnit, inputUnit;
    std::string message;
    int stopUnit;
  } cases[] = {
      {kWordInteger, 6, 11,
       " \n FILE UNIT  11 : ERROR CONVERTING \"1.5\" TO AN INTEGER IN LINE:\n " + padded, 6},
      {kWordInteger, 0, 0,
       " \n KEYBOARD INPUT : ERROR CONVERTING \"1.5\" TO AN INTEGER IN LINE:\n " + padded,
       kConsole},
  };
  for (const Case& c : cases) {
    std::string line = " 3 1.5 x";
    // Column 3 is the blank before 1.5, so the search skips the 3 and fails on the second word.
    // The message still quotes the whole padded line.
    int column = 3, start, end, iv;
    float rv;
    try {
      parseWord(line, column, start, end, c.convert, iv, rv, c.errorUnit, c.inputUnit);
      ADD_FAILURE() << "1.5 was accepted as an integer";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.message, c.message);
      EXPECT_EQ(stop.unit, c.stopUnit);
    }
  }
  std::string line = "x";
  int column = 1, start, end, iv;
  float rv;
  try {
    // Unit 1234 fills the four-character number field, so no blank is left after UNIT, while unit
    // 11 above gets two.
    parseWord(line, column, start, end, kWordReal, iv, rv, 6, 1234);
    ADD_FAILURE() << "x was accepted as a real";
  } catch (const Stop& stop) {
    EXPECT_NE(stop.message.find("FILE UNIT1234 : ERROR CONVERTING \"x\" TO A REAL NUMBER IN LINE:"),
              std::string::npos)
        << stop.message;
  }
}

TEST(ParseWord, QuietConversionErrorFlagsTheLine) {
  std::string line = "1.5 2.5";
  int column = 1, start, end, iv = 9;
  float rv = 9.0f;
  // Error unit -1 asks for no Stop: both results become 0, position 80 gets an E, and column still
  // moves past the bad word, from 1 to 5.
  parseWord(line, column, start, end, kWordInteger, iv, rv, -1, 5);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(rv, 0.0f);
  EXPECT_EQ(line[kLineLength - 1], 'E');
  EXPECT_EQ(column, 5);
  // the next call blanks the flag again and goes on with the line
  parseWord(line, column, start, end, kWordReal, iv, rv, -1, 5);
  EXPECT_EQ(rv, 2.5f);
  EXPECT_EQ(line[kLineLength - 1], ' ');
}

TEST(FitLine, PadsOrCutsToTheLineLength) {
  std::string shortLine = "ABC";
  fitLine(shortLine);
  EXPECT_EQ(shortLine, "ABC" + std::string(77, ' '));
  std::string longLine = std::string(85, 'z');
  fitLine(longLine);
  EXPECT_EQ(longLine, std::string(80, 'z'));
}

}  // namespace
}  // namespace aq
