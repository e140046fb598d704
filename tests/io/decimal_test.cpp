// The quick conversion of short decimal numbers (an integer mantissa and one exact power of
// ten) against the full conversion of the standard library, for free-form words and for
// fixed fields read through a layout: every value must come out the same to the last bit, on
// both sides of the limits where the quick way hands over to the full one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/scratch_files.h"
#include "io/freeform_number.h"
#include "io/layout.h"
#include "io/units.h"

namespace aq {
namespace {

// Digit strings around the limits of an exact single- and double-precision mantissa, and
// longer than any quick mantissa holds.
const char* const kDigits[] = {"0",
                               "1",
                               "7",
                               "10",
                               "125",
                               "99999",
                               "8388607",
                               "8388608",
                               "16777215",
                               "16777216",
                               "16777217",
                               "33554433",
                               "123456789",
                               "9007199254740991",
                               "9007199254740992",
                               "9007199254740993",
                               "1234567890123456789",
                               "99999999999999999999",
                               "000123"};
const char* const kExponents[] = {"",     "E-23", "E-22", "E-11", "E-10", "e-3", "E0",
                                  "E+5",  "E10",  "E11",  "E22",  "E23",  "D-2", "d4"};

// The number the standard library reads from a text (an exponent letter D taken as E).
template <class T>
T fullConversion(std::string text) {
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  if constexpr (sizeof(T) == 4) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

// Every combination of sign, digits, a point at each place and exponent.
std::vector<std::string> numberTexts() {
  std::vector<std::string> texts;
  for (const char* sign : {"", "-", "+"}) {
    for (const std::string digits : kDigits) {
      for (std::size_t point = 0; point <= digits.size() + 1; ++point) {
        std::string mantissa = digits;
        if (point <= digits.size()) mantissa.insert(point, ".");
        for (const char* exponent : kExponents) texts.push_back(sign + mantissa + exponent);
      }
    }
  }
  return texts;
}

template <class T>
bool sameBits(T a, T b) {
  return std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(a) ==
         std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(b);
}

template <class T>
void expectWordsAgree() {
  for (const std::string& text : numberTexts()) {
    const T want = fullConversion<T>(text);
    if (std::isinf(want)) continue;  // out of range: a stop, tested with the readers
    T got = -99;
    ASSERT_EQ(parseRealText(text, got), NumberParse::Ok) << text;
    EXPECT_TRUE(sameBits(got, want)) << text << " read as " << got;
  }
}

TEST(QuickDecimal, FreeFormWordsAgreeWithTheFullConversion) {
  expectWordsAgree<float>();
  expectWordsAgree<double>();
}

// A fixed field: the text right-justified in 30 columns, read with the given layout; the
// reference is the full conversion of the same number with the implied fraction digits and
// the scale factor written as an exponent.
template <class T>
void expectFieldsAgree(UnitFile& file) {
  struct Form {
    const char* layout;
    int shift;  // the power of ten the layout applies to a field without point and exponent
  };
  const Form forms[] = {{"(F30.0)", 0}, {"(F30.3)", -3}, {"(2P,F30.0)", -2}, {"(F30.12)", -12}};
  for (const Form& form : forms) {
    for (const std::string& text : numberTexts()) {
      const bool plain = text.find_first_of(".EeDd") == std::string::npos;
      if (!plain && form.shift != 0) continue;
      const std::string exact = plain ? text + "E" + std::to_string(form.shift) : text;
      const T want = fullConversion<T>(exact);
      if (std::isinf(want)) continue;
      T got = -99;
      readLayoutFromLine(std::string(30 - text.size(), ' ') + text, file, form.layout, got);
      EXPECT_TRUE(sameBits(got, want)) << form.layout << " [" << text << "] read as " << got;
    }
  }
}

TEST(QuickDecimal, FixedFieldsAgreeWithTheFullConversion) {
  const std::string name = ::testing::TempDir() + "quick_decimal.dat";
  testing::writeFile(name, "\n");
  UnitTable units;
  UnitFile& file = units.open(11, name);
  expectFieldsAgree<float>(file);
  expectFieldsAgree<double>(file);
}

}  // namespace
}  // namespace aq
