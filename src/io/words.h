#pragma once
// Taking a line apart word by word: names, keywords and numbers separated by blanks or
// commas, with single quotes around a word that holds either.
#include <string>
#include <string_view>

namespace aq {

inline constexpr int kLineLength = 80;

enum WordConvert { kWordAsIs = 0, kWordUpper = 1, kWordInteger = 2, kWordReal = 3 };

// The line is padded or cut to kLineLength characters on entry. `column` is 1-based and is
// advanced past the word's delimiter. On a conversion error with errorUnit >= 0 a Stop is
// thrown carrying the message for that unit (0: console); with errorUnit < 0 the values are
// 0 and the last position of the line holds 'E'.
void parseWord(std::string& line, int& column, int& wordStart, int& wordEnd, int convert,
               int& intValue, float& realValue, int errorUnit, int inputUnit);

// The word found by the last call, positions wordStart..wordEnd of the line.
std::string_view wordText(const std::string& line, int wordStart, int wordEnd);

// True when the word equals the keyword, trailing blanks ignored.
bool wordIs(const std::string& line, int wordStart, int wordEnd, std::string_view keyword);

// Pads or cuts a line read from a file to the fixed line length.
void fitLine(std::string& line);

}  // namespace aq
