#include "io/freeform_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "io/decimal.h"

namespace aq {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape of a real number; tells whether a D exponent letter must be rewritten
// and whether there is a leading plus sign to drop before the standard conversion.
bool realShape(std::string_view t, bool& hasD) {
  std::size_t i = 0;
  hasD = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  char e = t[i];
  if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
  hasD = e == 'D' || e == 'd';
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t expDigits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++expDigits;
  return expDigits > 0 && i == t.size();
}

// The quick way for a number of few digits and a small exponent (see exactDecimal) at the
// front of the text: the count of characters it took, or 0 when it does not apply; the full
// conversion then decides. It stops at the first character that cannot continue the number.
template <class T>
std::size_t quickPrefix(std::string_view t, T& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::uint64_t mantissa = 0;
  int significant = 0, whole = 0, fraction = 0;
  if (!gatherDigits(t, i, mantissa, significant, whole)) return 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!gatherDigits(t, i, mantissa, significant, fraction)) return 0;
  }
  if (whole + fraction == 0) return 0;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    if (i == t.size() || !isDigit(t[i])) return 0;
    for (; i < t.size() && isDigit(t[i]); ++i) {
      if (exponent > 100000) return 0;
      exponent = exponent * 10 + (t[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  T value;
  if (!exactDecimal(mantissa, exponent - fraction, value)) return 0;
  out = negative ? -value : value;
  return i;
}

template <class T>
bool quickReal(std::string_view t, T& out) {
  T value;
  if (t.empty() || quickPrefix(t, value) != t.size()) return false;
  out = value;
  return true;
}

template <class T>
NumberParse convertReal(std::string_view text, T& out) {
  if (quickReal(text, out)) return NumberParse::Ok;
  // Then the standard conversion, once the sign and the first character show that it cannot
  // take INF or NAN; only an exponent written with D, or a value out of range, takes the
  // slower way below.
  std::size_t signs = !text.empty() && (text.front() == '+' || text.front() == '-');
  if (signs < text.size() && (isDigit(text[signs]) || text[signs] == '.')) {
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    T value{};
    auto [ptr, ec] = std::from_chars(first, end, value);
    if (ec == std::errc() && ptr == end) {
      out = value;
      return NumberParse::Ok;
    }
  }
  bool hasD;
  if (!realShape(text, hasD)) return NumberParse::Bad;
  if (text.front() == '+') text.remove_prefix(1);
  // A D exponent is rewritten in a copy; numbers that long are rare, so a heap copy is fine.
  char local[64];
  std::string longCopy;
  const char* first = text.data();
  if (hasD) {
    char* dst = local;
    if (text.size() > sizeof local) {
      longCopy.assign(text);
      dst = longCopy.data();
    } else {
      text.copy(local, text.size());
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (dst[k] == 'D' || dst[k] == 'd') dst[k] = 'E';
    }
    first = dst;
  }
  const char* end = first + text.size();
  T value{};
  auto [ptr, ec] = std::from_chars(first, end, value);
  if (ec == std::errc() && ptr == end) {
    out = value;
    return NumberParse::Ok;
  }
  if (ec != std::errc::result_out_of_range) return NumberParse::Bad;
  // Out of range: an overflow is an error, an underflow gives the nearest tiny value.
  std::string copy(first, end);
  double wide = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(wide) || std::fabs(wide) > static_cast<double>(std::numeric_limits<T>::max())) {
    return NumberParse::Range;
  }
  out = static_cast<T>(wide);
  return NumberParse::Ok;
}

}  // namespace

NumberParse parseIntegerText(std::string_view t, std::int32_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return NumberParse::Bad;
  std::int64_t v = 0;
  bool tooLarge = false;
  for (; i < t.size(); ++i) {
    if (!isDigit(t[i])) return NumberParse::Bad;
    if (!tooLarge) {
      v = v * 10 + (t[i] - '0');
      tooLarge = v > 2147483648LL;
    }
  }
  if (tooLarge) return NumberParse::Range;
  if (negative) v = -v;
  if (v > 2147483647LL) return NumberParse::Range;
  out = static_cast<std::int32_t>(v);
  return NumberParse::Ok;
}

NumberParse parseRealText(std::string_view text, float& out) { return convertReal(text, out); }
std::size_t quickRealPrefix(std::string_view text, float& out) { return quickPrefix(text, out); }
std::size_t quickRealPrefix(std::string_view text, double& out) { return quickPrefix(text, out); }
NumberParse parseRealText(std::string_view text, double& out) { return convertReal(text, out); }

}  // namespace aq
