#include "io/layout_number.h"

#include <algorithm>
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
bool assemble(char* field, int w, bool neg, bool plus, const char* intDigits, int intLen,
              const char* frac, int fracLen, const char* tail, int tailLen, bool zeroOptional) {
  bool sign = neg || plus;
  int total = (sign ? 1 : 0) + intLen + 1 + fracLen + tailLen;
  bool dropZero = false;
  if (total > w && zeroOptional && fracLen > 0 && intLen == 1 && intDigits[0] == '0') {
    dropZero = true;
    --total;
  }
  if (total > w) return false;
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
  if (tailLen) std::memcpy(p, tail, static_cast<std::size_t>(tailLen));
  return true;
}

double powerOfTen(int k) {
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (k >= 0 && k <= 22) return table[k];
  return std::pow(10.0, k);
}


constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// n = a * 10^s rounded to the nearest integer, ties to even, in exact integer arithmetic
// (a = m * 2^q). False when the operands or the result leave the 64/128-bit range; the
// caller then takes the general conversion.
bool roundScaled(double a, int s, std::uint64_t& out) {
  using u128 = unsigned __int128;
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int be = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((1ull << 52) - 1);
  if (be == 0) {
    be = 1;
  } else {
    m |= 1ull << 52;
  }
  int q = be - 1075;
  // Values that came from single precision have at most 24 significant bits: without the
  // trailing zero bits most products fit in 64 bits.
  int tz = __builtin_ctzll(m);
  m >>= tz;
  q += tz;
  if (s >= 0 && s <= 19 && q < 0 && q > -64) {
    std::uint64_t num;
    if (!__builtin_mul_overflow(m, kPow10[s], &num)) {
      const int sh = -q;
      std::uint64_t n = num >> sh;
      std::uint64_t rem = num & ((1ull << sh) - 1);
      std::uint64_t half = 1ull << (sh - 1);
      if (rem > half || (rem == half && (n & 1))) ++n;
      out = n;
      return true;
    }
  }
  if (s >= 0) {
    if (s > 19) return false;
    u128 num = static_cast<u128>(m) * kPow10[s];  // below 2^117
    if (q >= 0) {
      if (q > 10) return false;
      num <<= q;
      if (num >> 63) return false;
      out = static_cast<std::uint64_t>(num);
      return true;
    }
    const int sh = -q;
    if (sh >= 118) {  // below one half
      out = 0;
      return true;
    }
    u128 whole = num >> sh;
    if (whole >> 63) return false;
    u128 rem = num - (whole << sh);
    u128 half = static_cast<u128>(1) << (sh - 1);
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (rem > half || (rem == half && (n & 1))) ++n;
    out = n;
    return true;
  }
  const int t = -s;
  if (t > 19) return false;
  const std::uint64_t ten = kPow10[t];
  std::uint64_t num, den;
  if (q >= 0) {
    if (q > 10) return false;
    num = m << q;
    den = ten;
  } else {
    if (-q > 63 || (ten >> (64 + q)) != 0) return false;  // ten << -q must stay below 2^64
    num = m;
    den = ten << -q;
  }
  std::uint64_t n = num / den, rem = num % den;
  if (rem > den - rem || (rem == den - rem && (n & 1))) ++n;
  out = n;
  return true;
}

int digitCount(std::uint64_t n) {
  int c = 1;
  while (c < 20 && n >= kPow10[c]) ++c;
  return c;
}

// a > 0 rounded to p <= 17 significant digits: the digits as the integer n (10^(p-1) <= n <
// 10^p) and the decimal exponent x of the first digit. False when the fast path cannot decide.
bool roundSignificant(double a, int p, std::uint64_t& n, int& x) {
  if (p > 17) return false;
  int e2;
  std::frexp(a, &e2);
  int x0 = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
  for (int tries = 0; tries < 4; ++tries) {
    if (!roundScaled(a, p - 1 - x0, n)) return false;
    if (n == kPow10[p]) {  // the rounding carried into a new digit
      n = kPow10[p - 1];
      x = x0 + 1;
      return true;
    }
    if (n > kPow10[p]) {
      ++x0;
    } else if (n < kPow10[p - 1]) {
      --x0;
    } else {
      x = x0;
      return true;
    }
  }
  return false;
}

// The p significant digits of a > 0 as text, by the general conversion.
void significantText(double a, int p, char* digits, int& x) {
  char buf[kDigitRoom];
  char* end = std::to_chars(buf, buf + kDigitRoom, a, std::chars_format::scientific, p - 1).ptr;
  digits[0] = buf[0];
  const char* e = buf + 1;
  if (p > 1) {
    std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(p - 1));
    e = buf + 1 + p;
  }
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, x);
}

// Writes the last `count` digits of n ahead of p, two at a time; n keeps the digits left over.
char* putDigitsBackward(char* p, std::uint64_t& n, int count) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (; count >= 2; count -= 2) {
    p -= 2;
    std::memcpy(p, pairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (count) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return p;
}

// Writes, right-justified and from the end of the field backwards: the sign, the integer n
// with its last `frac` digits after the point, and the tail (an exponent). An integer part of
// zero may be left out when the field is too narrow (zeroOptional); the integer part has at
// least minInt digits. False when it does not fit.
bool writeNumber(char* field, int w, std::uint64_t n, int frac, int minInt, bool zeroOptional,
                 bool neg, bool plus, const char* tail, int tailLen) {
  const std::uint64_t whole = frac <= 19 ? n / kPow10[frac] : 0;
  int intLen = std::max(digitCount(whole), minInt);
  const bool sign = neg || plus;
  int total = (sign ? 1 : 0) + intLen + 1 + frac + tailLen;
  if (total > w) {
    if (!(zeroOptional && whole == 0 && frac > 0) || total - 1 > w) return false;
    intLen = 0;
    --total;
  }
  char* p = field + w;
  p -= tailLen;
  if (tailLen) std::memcpy(p, tail, static_cast<std::size_t>(tailLen));
  std::uint64_t rest = n;
  p = putDigitsBackward(p, rest, frac);
  *--p = '.';
  p = putDigitsBackward(p, rest, intLen);
  if (sign) *--p = neg ? '-' : '+';
  std::memset(field, ' ', static_cast<std::size_t>(p - field));
  return true;
}

// Fw.d by the general conversion, for values beyond the integer fast path.
bool fixedByText(char* field, int w, int d, int scale, bool neg, bool plus, double a) {
  int shift = scale;
  int precision = d + shift;
  if (precision < 0) {
    a *= powerOfTen(shift);
    shift = 0;
    precision = d;
  }
  char buf[kDigitRoom];
  int len = static_cast<int>(
      std::to_chars(buf, buf + kDigitRoom, a, std::chars_format::fixed, precision).ptr - buf);
  int intLen = precision > 0 ? len - precision - 1 : len;
  // Shift the point by the scale factor over the digit string.
  char digits[kDigitRoom + 8];
  std::memcpy(digits, buf, static_cast<std::size_t>(intLen));
  int n = intLen;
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
  return assemble(field, w, neg, plus, intPart, intPartLen, padded + point, n - point, nullptr, 0,
                  true);
}

bool fixedField(char* field, int w, int d, int scale, bool plus, double v) {
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::uint64_t n = 0;
  if (d <= 18 && (a == 0 || roundScaled(a, d + scale, n)) && n < kPow10[19]) {
    return writeNumber(field, w, n, d, 1, true, neg, plus, nullptr, 0);
  }
  return fixedByText(field, w, d, scale, neg, plus, a);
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
  } else if (!fixedField(field, f.w, f.d, f.scale, f.plus, v)) {
    stars(field, f.w);
  }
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
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::uint64_t n = 0;
  int x = k - 1;  // zero prints with exponent 0
  char digits[kDigitRoom];
  const bool fast = a == 0 ? significant <= 17 : roundSignificant(a, significant, n, x);
  if (!fast) {
    if (a == 0) {
      std::memset(digits, '0', static_cast<std::size_t>(significant));
    } else {
      significantText(a, significant, digits, x);
    }
  }
  const int exponent = x + 1 - k;
  // The exponent part: the letter and two digits, three digits without the letter, or the
  // e digits asked for.
  char tail[16];
  int tailLen = 0;
  int mag = exponent < 0 ? -exponent : exponent;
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
  tail[tailLen++] = exponent < 0 ? '-' : '+';
  for (int i = expDigits - 1; i >= 0; --i) {
    tail[tailLen + i] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  tailLen += expDigits;
  bool fits;
  if (fast) {
    // k > 0: k digits ahead of the point; otherwise "0." and -k zeros ahead of the digits.
    fits = writeNumber(field, f.w, n, significant - k, std::max(k, 1), k <= 0, neg, f.plus, tail,
                       tailLen);
  } else if (k > 0) {
    fits = assemble(field, f.w, neg, f.plus, digits, k, digits + k, significant - k, tail,
                    tailLen, false);
  } else {
    char frac[kDigitRoom + 8];
    std::memset(frac, '0', static_cast<std::size_t>(-k));
    std::memcpy(frac - k, digits, static_cast<std::size_t>(significant));
    fits = assemble(field, f.w, neg, f.plus, "0", 1, frac, significant - k, tail, tailLen, true);
  }
  if (!fits) stars(field, f.w);
}

void editGeneral(char* field, const RealEdit& f, double v) {
  const double a = std::fabs(v);
  if (!std::isfinite(v)) {
    editNonFinite(field, f.w, v, f.plus);
  } else if (a >= 0.1 && a < powerOfTen(f.d)) {
    int k = 0;
    while (a >= powerOfTen(k)) ++k;
    const int blanks = f.e > 0 ? f.e + 2 : 4;
    if (f.w > blanks && fixedField(field, f.w - blanks, f.d - k, 0, f.plus, v)) {
      std::memset(field + f.w - blanks, ' ', static_cast<std::size_t>(blanks));
    } else {
      stars(field, f.w);
    }
  } else {
    editExponent(field, f, v);
  }
}

}  // namespace aq
