#pragma once
// Numbers written as words: the values of free-form records and the numbers that a line
// taken apart word by word holds. An integer is an optional sign and digits; a real may also
// carry a decimal point and an exponent introduced by E or D. Nothing else is accepted (no
// blanks, no INF or NAN, no bare exponent), and the conversions never allocate.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace aq {

enum class NumberParse { Ok, Bad, Range };

NumberParse parseIntegerText(std::string_view text, std::int32_t& out);
NumberParse parseRealText(std::string_view text, float& out);
NumberParse parseRealText(std::string_view text, double& out);

// The front of the text when it is a number that parseRealText converts the quick way: the
// count of characters taken (the value in `out`), or 0 with `out` untouched. When the text
// ends there, or a separator follows, parseRealText gives that value for those characters.
std::size_t quickRealPrefix(std::string_view text, float& out);
std::size_t quickRealPrefix(std::string_view text, double& out);

}  // namespace aq
