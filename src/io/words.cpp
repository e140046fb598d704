/*
 * Cuts an 80-character line into words and, on request, raises a word to capitals or converts it
 * to a number. The caller holds the state: the line, which is changed in place, and a 1-based
 * column that moves forward with each call, so repeated calls walk through the line. Positions 1
 * to 79 carry data, and position 80 doubles as the sign for "no word" and as the error flag.
 */
#include "io/words.h"

#include "io/freeform_number.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

constexpr int kWordField = 20;  // a number word is read from a field of this width

// A tab is not a separator, so it becomes part of a word.
bool isSeparator(char c) { return c == ' ' || c == ','; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Converts the word as the number field would read it: blanks around it do not count, an
// all-blank (or empty) word is 0, and a word wider than the field is never a number.
bool convertWord(std::string_view word, int convert, int& intValue, float& realValue) {
  // The width is tested before the blanks are trimmed, so a quoted word of 20 blanks and one digit
  // is refused.
  if (word.size() > static_cast<std::size_t>(kWordField)) return false;
  word = trimBlanks(word);
  if (convert == kWordInteger) {
    if (word.empty()) {
      intValue = 0;
      return true;
    }
    std::int32_t v;
    if (parseIntegerText(word, v) != NumberParse::Ok) return false;
    intValue = v;
    return true;
  }
  if (word.empty()) {
    realValue = 0.0f;
    return true;
  }
  float v;
  if (parseRealText(word, v) != NumberParse::Ok) return false;
  realValue = v;
  return true;
}

[[noreturn]] void conversionError(const std::string& line, std::string_view word, int convert,
                                  int errorUnit, int inputUnit) {
  const char* type = convert == kWordInteger ? "AN INTEGER" : "A REAL NUMBER";
  std::string text =
      inputUnit > 0
          ? formatMessage("(1X/1X,'FILE UNIT',I4,' : ERROR CONVERTING \"',A,'\" TO ',A,"
                          "' IN LINE:'/1X,A)",
                          inputUnit, word, type, line)
          : formatMessage("(1X/1X,'KEYBOARD INPUT : ERROR CONVERTING \"',A,'\" TO ',A,"
                          "' IN LINE:'/1X,A)",
                          word, type, line);
  throw Stop(std::move(text), errorUnit > 0 ? errorUnit : kConsole);
}

}  // namespace

void fitLine(std::string& line) { line.resize(kLineLength, ' '); }

void parseWord(std::string& line, int& column, int& wordStart, int& wordEnd, int convert,
               int& intValue, float& realValue, int errorUnit, int inputUnit) {
  constexpr int kLast = kLineLength - 1;
  fitLine(line);
  // The last position never carries data; it is free for the caller's error flag.
  line[kLineLength - 1] = ' ';
  // Position 80 stands for "no word" until one is found; wordText returns an empty view for it.
  wordStart = kLineLength;
  wordEnd = kLineLength;
  auto at = [&line](int position) { return line[position - 1]; };

  if (column >= 1 && column <= kLast) {
    int i = column;
    while (i <= kLast && isSeparator(at(i))) ++i;
    if (i > kLast) {
      // From column 80 on, further calls skip the search and find no word.
      column = kLineLength;
    } else {
      const bool quoted = at(i) == '\'';
      const int first = quoted ? i + 1 : i;
      int j = first;
      if (quoted) {
        while (j <= kLast && at(j) != '\'') ++j;
      } else {
        while (j <= kLast && !isSeparator(at(j))) ++j;
      }
      // Stepping over one delimiter and then skipping separators means that empty fields vanish:
      // in "12,,7" the first call ends with column 4 and the second finds the 7 at position 5.
      column = j + 1;
      // Only a pair of quotes with nothing between them fails this test; it counts as no word.
      if (j > first) {
        wordStart = first;
        wordEnd = j - 1;
        if (convert == kWordUpper) {
          for (int k = wordStart; k <= wordEnd; ++k) {
            char& c = line[k - 1];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          }
          return;
        }
        if (convert == kWordAsIs) return;
      }
    }
  }

  // A numeric request that found no word goes on from here and yields 0 through the empty text.
  if (convert != kWordInteger && convert != kWordReal) return;
  const std::string_view word = wordText(line, wordStart, wordEnd);
  if (convertWord(word, convert, intValue, realValue)) return;
  if (errorUnit < 0) {
    // Both values are cleared, whichever was asked for. The next parseWord call blanks the flag
    // again, so the caller has to test it first.
    intValue = 0;
    realValue = 0.0f;
    line[kLineLength - 1] = 'E';
    return;
  }
  conversionError(line, word, convert, errorUnit, inputUnit);
}

std::string_view wordText(const std::string& line, int wordStart, int wordEnd) {
  // No word was found when the word is the (always blank) last position.
  if (wordStart < 1 || wordStart >= kLineLength || wordEnd < wordStart ||
      static_cast<std::size_t>(wordEnd) > line.size()) {
    return {};
  }
  // The view points into the line and is valid only while the line is unchanged.
  return std::string_view(line).substr(wordStart - 1, wordEnd - wordStart + 1);
}

// The comparison is case-sensitive, so a keyword in capitals matches any spelling only after
// parsing with kWordUpper.
bool wordIs(const std::string& line, int wordStart, int wordEnd, std::string_view keyword) {
  std::string_view word = wordText(line, wordStart, wordEnd);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  return word == keyword;
}

}  // namespace aq
