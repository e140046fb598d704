#include "io/layout_number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace aq {

namespace {

// Room for the fixed form of the largest double with the widest digit count allowed.
constexpr int kDigitRoom = 1400;

void stars(char* field, int w) { std::memset(field, '*', static_cast<std::size_t>(w)); }

// Right-justifies text of length n in the field, or fills it with asterisks.
void place(char* field, int w, const char* text, int n) {
  if (n > w) {
    stars(field, w);
    return;
  }
  std::memset(field, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(field + (w - n), text, static_cast<std::size_t>(n));
}

void editNonFinite(char* field, int w, double v, bool plus) {
  if (std::isnan(v)) {
    place(field, w, "NaN", 3);
    return;
  }
  bool neg = std::signbit(v);
  char text[12];
  int n = 0;
  if (neg) {
    text[n++] = '-';
  } else if (plus) {
    text[n++] = '+';
  }
  const char* word = (w >= n + 8) ? "Infinity" : "Inf";
  int len = static_cast<int>(std::strlen(word));
  std::memcpy(text + n, word, static_cast<std::size_t>(len));
  place(field, w, text, n + len);
}

// Assembles sign, integer digits, point and fraction digits; an integer part "0" ahead of
// fraction digits may be left out when the field is too narrow for it (zeroOptional). A tail
// (the exponent) follows the fraction.
void assemble(char* field, int w, bool neg, bool plus, const char* intDigits, int intLen,
              const char* frac, int fracLen, const char* tail, int tailLen, bool zeroOptional) {
  bool sign = neg || plus;
  int total = (sign ? 1 : 0) + intLen + 1 + fracLen + tailLen;
  bool dropZero = false;
  if (total > w && zeroOptional && fracLen > 0 && intLen == 1 && intDigits[0] == '0') {
    dropZero = true;
    --total;
  }
  if (total > w) {
    stars(field, w);
    return;
  }
  char* p = field;
  std::memset(p, ' ', static_cast<std::size_t>(w - total));
  p += w - total;
  if (sign) *p++ = neg ? '-' : '+';
  if (!dropZero) {
    std::memcpy(p, intDigits, static_cast<std::size_t>(intLen));
    p += intLen;
  }
  *p++ = '.';
  std::memcpy(p, frac, static_cast<std::size_t>(fracLen));
  p += fracLen;
  std::memcpy(p, tail, static_cast<std::size_t>(tailLen));
}

double powerOfTen(int k) {
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (k >= 0 && k <= 22) return table[k];
  return std::pow(10.0, k);
}

}  // namespace

void editInteger(char* field, int w, int minDigits, std::int64_t v, bool plus) {
  char digits[24];
  bool neg = v < 0;
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  int n = 0;
  if (!(mag == 0 && minDigits == 0)) {
    char* end = std::to_chars(digits, digits + sizeof digits, mag).ptr;
    n = static_cast<int>(end - digits);
  }
  int zeros = minDigits > n ? minDigits - n : 0;
  int total = (neg || plus ? 1 : 0) + zeros + n;
  if (total > w) {
    stars(field, w);
    return;
  }
  char* p = field;
  std::memset(p, ' ', static_cast<std::size_t>(w - total));
  p += w - total;
  if (neg) {
    *p++ = '-';
  } else if (plus) {
    *p++ = '+';
  }
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  std::memcpy(p + zeros, digits, static_cast<std::size_t>(n));
}

void editFixed(char* field, const RealEdit& f, double v) {
  if (!std::isfinite(v)) {
    editNonFinite(field, f.w, v, f.plus);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int shift = f.scale;
  int precision = f.d + shift;
  if (precision < 0) {  // the point moves left of every printed digit: scale in binary
    a *= powerOfTen(shift);
    shift = 0;
    precision = f.d;
  }
  char buf[kDigitRoom];
  char* end = std::to_chars(buf, buf + kDigitRoom, a, std::chars_format::fixed, precision).ptr;
  int len = static_cast<int>(end - buf);
  int intLen = precision > 0 ? len - precision - 1 : len;
  if (shift == 0) {
    assemble(field, f.w, neg, f.plus, buf, intLen, buf + intLen + 1, f.d, nullptr, 0, true);
    return;
  }
  // Shift the point by the scale factor over the digit string.
  char digits[kDigitRoom + 8];
  int n = 0;
  std::memcpy(digits, buf, static_cast<std::size_t>(intLen));
  n = intLen;
  if (precision > 0) {
    std::memcpy(digits + n, buf + intLen + 1, static_cast<std::size_t>(precision));
    n += precision;
  }
  int point = intLen + shift;
  char padded[kDigitRoom + 8];
  if (point < 0) {
    std::memset(padded, '0', static_cast<std::size_t>(-point));
    std::memcpy(padded - point, digits, static_cast<std::size_t>(n));
    n -= point;
    point = 0;
  } else {
    std::memcpy(padded, digits, static_cast<std::size_t>(n));
  }
  int lead = 0;
  while (lead < point - 1 && padded[lead] == '0') ++lead;
  const char* intPart = padded + lead;
  int intPartLen = point - lead;
  if (intPartLen == 0) {
    intPart = "0";
    intPartLen = 1;
  }
  assemble(field, f.w, neg, f.plus, intPart, intPartLen, padded + point, n - point, nullptr, 0, true);
}

void editExponent(char* field, const RealEdit& f, double v) {
  if (!std::isfinite(v)) {
    editNonFinite(field, f.w, v, f.plus);
    return;
  }
  const int k = f.scale;
  if (k <= -f.d || k > f.d + 1) {  // no digit would be left to print
    stars(field, f.w);
    return;
  }
  const int significant = k > 0 ? f.d + 1 : f.d + k;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  char digits[kDigitRoom];
  int exponent = 0;
  if (a == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(significant));
  } else {
    char buf[kDigitRoom];
    char* end =
        std::to_chars(buf, buf + kDigitRoom, a, std::chars_format::scientific, significant - 1).ptr;
    digits[0] = buf[0];
    const char* p = buf + 1;
    if (significant > 1) {
      std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(significant - 1));
      p = buf + 1 + significant;
    }
    // p is at 'e'
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    exponent = exponent + 1 - k;
  }
  // The exponent part.
  char tail[16];
  int tailLen = 0;
  int mag = exponent < 0 ? -exponent : exponent;
  char expSign = exponent < 0 ? '-' : '+';
  int expDigits;
  if (f.e > 0) {
    if (mag >= powerOfTen(f.e)) {
      stars(field, f.w);
      return;
    }
    tail[tailLen++] = f.letter;
    expDigits = f.e;
  } else if (mag <= 99) {
    tail[tailLen++] = f.letter;
    expDigits = 2;
  } else if (mag <= 999) {
    expDigits = 3;
  } else {
    stars(field, f.w);
    return;
  }
  tail[tailLen++] = expSign;
  for (int i = expDigits - 1; i >= 0; --i) {
    tail[tailLen + i] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  tailLen += expDigits;
  if (k > 0) {
    assemble(field, f.w, neg, f.plus, digits, k, digits + k, significant - k, tail, tailLen, false);
    return;
  }
  char frac[kDigitRoom + 8];
  std::memset(frac, '0', static_cast<std::size_t>(-k));
  std::memcpy(frac - k, digits, static_cast<std::size_t>(significant));
  assemble(field, f.w, neg, f.plus, "0", 1, frac, significant - k, tail, tailLen, true);
}

void editGeneral(char* field, const RealEdit& f, double v) {
  double a = std::fabs(v);
  if (std::isfinite(v) && a >= 0.1 && a < powerOfTen(f.d)) {
    int k = 0;
    while (a >= powerOfTen(k)) ++k;
    const int blanks = f.e > 0 ? f.e + 2 : 4;
    if (f.w <= blanks) {
      stars(field, f.w);
      return;
    }
    RealEdit fixed = f;
    fixed.w = f.w - blanks;
    fixed.d = f.d - k;
    fixed.scale = 0;
    editFixed(field, fixed, v);
    if (field[0] == '*') {
      stars(field, f.w);
      return;
    }
    std::memset(field + fixed.w, ' ', static_cast<std::size_t>(blanks));
    return;
  }
  if (!std::isfinite(v)) {
    editNonFinite(field, f.w, v, f.plus);
    return;
  }
  editExponent(field, f, v);
}

}  // namespace aq
