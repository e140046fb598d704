#pragma once
// The quick conversion of a decimal number read as an integer mantissa m and a power of ten p:
// when m and 10^|p| are both exact in the target type, the one multiplication or division
// m * 10^p (m / 10^-p) is correctly rounded, so it gives the value the full conversion gives.
// Otherwise the caller takes the full conversion.
#include <cstdint>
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

}  // namespace aq
