#pragma once
// The quick conversion of a decimal number read as an integer mantissa m and a power of ten p:
// when m and 10^|p| are both exact in the target type, the one multiplication or division
// m * 10^p (m / 10^-p) is correctly rounded, so it gives the value the full conversion gives.
// Otherwise the caller takes the full conversion.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace aq {

template <class T>
struct ExactDecimal;
template <>
struct ExactDecimal<float> {
  static constexpr std::uint64_t mantissaBelow = std::uint64_t{1} << 24;
  static constexpr int maxPower = 10;  // 10^10 = 2^10 * 5^10, and 5^10 < 2^24
};
template <>
struct ExactDecimal<double> {
  static constexpr std::uint64_t mantissaBelow = std::uint64_t{1} << 53;
  static constexpr int maxPower = 22;  // 5^22 < 2^53
};

// The most significant digits a mantissa may gather before it could overflow 64 bits.
inline constexpr int kMantissaDigits = 19;

// m * 10^power in T when that is exact before one correctly rounded operation; false when not.
template <class T>
bool exactDecimal(std::uint64_t mantissa, long power, T& out) {
  using Limits = ExactDecimal<T>;
  if (mantissa >= Limits::mantissaBelow || power < -Limits::maxPower || power > Limits::maxPower) {
    return false;
  }
  static constexpr T kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const T m = static_cast<T>(mantissa);
  out = power < 0 ? m / kPowers[-power] : m * kPowers[power];
  return true;
}

// Gathers the digits of text from position i into the mantissa (leading zeros skipped),
// counting them in `count`: false when there are more significant digits than it holds.
inline bool gatherDigits(std::string_view t, std::size_t& i, std::uint64_t& mantissa,
                         int& significant, int& count) {
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++count) {
    const unsigned digit = static_cast<unsigned>(t[i] - '0');
    if (mantissa == 0 && digit == 0) continue;
    if (significant == kMantissaDigits) return false;
    mantissa = mantissa * 10 + digit;
    ++significant;
  }
  return true;
}

// Eight characters of a line as one word, the first in the lowest byte.
inline std::uint64_t loadEight(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of every byte of x that is zero.
inline std::uint64_t zeroBytes(std::uint64_t x) {
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The high bit of every byte of x that is not a decimal digit.
inline std::uint64_t nonDigitBytes(std::uint64_t x) {
  const std::uint64_t t = x ^ (kEachByte * '0');  // a digit becomes 0..9
  return (((t & ~kHighBits) + kEachByte * 0x76) | t) & kHighBits;
}

// Eight digit values (0..9, one a byte, the most significant in the lowest byte) as one
// integer: neighbours, then pairs, then fours combined by a multiplication each.
inline std::uint64_t eightDigitValues(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  return (((v & 0x000000FF000000FF) * 0x000F424000000064) +
          (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >> 32;
}

// Digits with at most one decimal point, read all at once from the front of the word `x` (see
// loadEight), up to the first other character or to `limit` (0..8) characters.
struct EightDigits {
  unsigned length = 0;  // characters taken; 0 when there is no digit or more than one point
  std::uint64_t mantissa = 0;  // the digits as an integer
  int fraction = 0;            // digits after the point
  bool point = false;
};

inline EightDigits eightDigits(std::uint64_t x, unsigned limit) {
  EightDigits r;
  const std::uint64_t beyond = limit >= 8 ? 0 : ~std::uint64_t{0} << (8 * limit);
  const std::uint64_t points = zeroBytes(x ^ (kEachByte * '.'));
  const std::uint64_t stops = (nonDigitBytes(x) & ~points) | (beyond & kHighBits);
  const unsigned length = stops == 0 ? 8 : static_cast<unsigned>(std::countr_zero(stops)) / 8;
  const std::uint64_t taken = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
  const std::uint64_t point = points & taken;
  if (length == 0 || (point & (point - 1)) != 0 || point == (kHighBits & taken)) return r;
  r.point = point != 0;
  if (r.point) {
    // The point leaves the word: the characters ahead of it move one place on, and the place
    // it frees at the front reads as a leading zero.
    const unsigned at = static_cast<unsigned>(std::countr_zero(point)) / 8;
    const std::uint64_t ahead = (std::uint64_t{1} << (8 * at)) - 1;
    const std::uint64_t after = at >= 7 ? 0 : ~std::uint64_t{0} << (8 * (at + 1));
    x = ((x & ahead) << 8) | (x & after);
    r.fraction = static_cast<int>(length - 1 - at);
  }
  // Right-aligned in the word, the empty places in front are leading zeros.
  r.mantissa = eightDigitValues(((x & taken) << (8 * (8 - length))) & (kEachByte * 0x0F));
  r.length = length;
  return r;
}

}  // namespace aq
